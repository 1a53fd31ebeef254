#pragma once
#include <QWidget>
#include <vector>

class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Datos de Empresa": the business's name, tax id, e-mail, address and telephone, and a new
// password for the main administrator.
class BusinessTab : public QWidget {
    Q_OBJECT
public:
    BusinessTab(QWidget* parent, DatabaseManager& db);

    // The entry of a configuration key (empresa_nombre ... admin_password), or null.
    QLineEdit* entry(const QString& key) const;
    QPushButton* save_button() const { return save_; }
    // Writes the six keys in order; success only when every write went through.
    void save();

private:
    DatabaseManager& db_;
    std::vector<std::pair<QString, QLineEdit*>> entries_;
    QPushButton* save_;
};

}  // namespace vendara::ui
