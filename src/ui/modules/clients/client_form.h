#pragma once
#include <QDialog>
#include <QString>
#include <optional>
#include <string>
#include <utility>

#include "records/client.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Ficha de Cliente" (a new client) or "Editar Cliente" (the stored client given): name, document
// (type letter and number), phone, credit limit and status. Not modal by itself: the caller
// open()s it (window-modal, returns at once) or exec()s it.
class ClientForm : public QDialog {
    Q_OBJECT
public:
    // `client`: the full `cliente` row to edit, or none for a new client.
    ClientForm(QWidget* parent, DatabaseManager& db, std::optional<Client> client = std::nullopt);

    // The full row of a client by id, through the facade's generic read; none when not found.
    static std::optional<Client> read_client(DatabaseManager& db, int64_t cliente_id);
    // A stored document as (letter, number): the text before the first hyphen and everything
    // after it; without a hyphen "V" and the whole text.
    static std::pair<QString, QString> split_document(const QString& stored);

    // "GUARDAR CAMBIOS": checks, stores, and on success shows "Operación completada", emits
    // saved() and closes. On every refusal the form stays open with what was typed.
    bool save();

    bool is_edit() const { return client_id_.has_value(); }
    QLineEdit* name_entry() const { return name_; }
    QComboBox* doc_type_combo() const { return doc_type_; }
    QLineEdit* doc_number_entry() const { return doc_number_; }
    QLineEdit* phone_entry() const { return phone_; }
    QLineEdit* limit_entry() const { return limit_; }
    QComboBox* status_combo() const { return status_; }
    QPushButton* save_button() const { return save_btn_; }

signals:
    // The document as stored (letter, "-", number).
    void saved(const QString& documento);

private:
    DatabaseManager& db_;
    std::optional<int64_t> client_id_;
    int64_t dias_credito_ = 30;
    std::string stored_document_;  // the document as the client row holds it, when editing
    QLineEdit* name_;
    QComboBox* doc_type_;
    QLineEdit* doc_number_;
    QLineEdit* phone_;
    QLineEdit* limit_;
    QComboBox* status_;
    QPushButton* save_btn_;
};

}  // namespace vendara::ui
