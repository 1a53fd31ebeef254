#pragma once
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Impuestos": the IVA rates (general, reducida, adicional as the total rate of luxury goods)
// with the day they take effect, whether shelf prices hold the IVA, and the category new
// products take.
class TaxTab : public QWidget {
    Q_OBJECT
public:
    TaxTab(QWidget* parent, DatabaseManager& db);

    QLineEdit* rate_entry(int i) const { return rates_[i]; }  // 0 general, 1 reducida, 2 adicional
    QDateEdit* from_date() const { return desde_; }
    QCheckBox* prices_include() const { return incluyen_; }
    QComboBox* default_category() const { return defecto_; }
    QPushButton* save_button() const { return save_; }
    // Stores the rates that changed from the chosen day and the two options; says what it did.
    bool save();

private:
    void reload();
    DatabaseManager& db_;
    QLineEdit* rates_[3];
    QDateEdit* desde_;
    QCheckBox* incluyen_;
    QComboBox* defecto_;
    QLabel* history_;
    QPushButton* save_;
};

}  // namespace vendara::ui
