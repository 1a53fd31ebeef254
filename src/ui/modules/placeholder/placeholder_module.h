#pragma once
#include <QFrame>
#include <QString>

namespace vendara::ui {

class IconFactory;

// Stands in for a view that is not built yet: its name and "Módulo en construcción".
class PlaceholderModule : public QFrame {
    Q_OBJECT
public:
    PlaceholderModule(QWidget* parent, const QString& name, const IconFactory* icons = nullptr);
    const QString& name() const { return name_; }

private:
    QString name_;
};

}  // namespace vendara::ui
