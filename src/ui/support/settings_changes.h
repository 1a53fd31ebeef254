#pragma once
#include <QObject>
#include <QString>

namespace vendara::ui {

// This machine's settings.json changed (a configuration tab saved a section): the views that
// follow a setting (the terminal's "Abrir gaveta", the scale codes) hear it at once instead of
// on their next opening. One per program; tabs tell it after a successful write.
class SettingsChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // `key` is the settings.json section written ("impresora_tickets", "balanza_reglas", …).
    void notify(const QString& key) { emit changed(key); }

signals:
    void changed(const QString& key);
};

SettingsChanges& settings_changes();

}  // namespace vendara::ui
