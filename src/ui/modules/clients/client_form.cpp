/*
 * Builds the window that creates or edits a client and validates the entries before they reach the
 * database. The constructor splits a stored document into a letter and a number for two fields,
 * and save joins them again with a hyphen. The document as stored is remembered, so that an edit
 * which leaves it alone skips the document check. Values without a field of their own, the
 * client's id and credit days, are carried from the constructor to save.
 */
#include "modules/clients/client_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "services/client_document.h"
#include "widgets/select_on_focus.h"
#include "widgets/amount_text.h"
#include "theme/theme.h"
#include "util/constants.h"
#include "util/pynum.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

// Shared by the fields and the save button. The document row fits the same width: 100 for the
// letter, a gap of 10 and 270 for the number.
constexpr int kFieldWidth = 380;

}  // namespace

std::optional<Client> ClientForm::read_client(DatabaseManager& db, int64_t cliente_id) {
    return db.get_client(cliente_id);
}

// Only the first hyphen splits: "J-12345678-9" gives "J" and "12345678-9". Text without a hyphen
// is taken as the number, with "V" as its letter.
std::pair<QString, QString> ClientForm::split_document(const QString& stored) {
    int hyphen = stored.indexOf('-');
    if (hyphen < 0) return {"V", stored};
    return {stored.left(hyphen), stored.mid(hyphen + 1)};
}

ClientForm::ClientForm(QWidget* parent, DatabaseManager& db, std::optional<Client> client)
    : QDialog(parent), db_(db) {
    if (client) {
        client_id_ = client->cliente_id;
        // A client without stored credit days leaves dias_credito_ at its initial value.
        if (client->cliente_dias_credito) dias_credito_ = *client->cliente_dias_credito;
        // Kept exactly as stored, because save compares the joined fields with it.
        stored_document_ = client->cliente_numero_documento;
    }
    setWindowTitle(is_edit() ? "Editar Cliente" : "Ficha de Cliente");
    setAttribute(Qt::WA_StyledBackground);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 20, 0, 20);
    v->setSpacing(10);
    auto* title = new QLabel("DATOS DEL CLIENTE", this);
    title->setFont(Theme::font(22, true));
    Theme::set_role(title, "tone", "primary");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);

    auto* scroll = new NativeScrollableFrame(this);
    auto* fields = new QVBoxLayout(scroll->inner());
    fields->setContentsMargins(30, 30, 30, 30);
    fields->setSpacing(4);
    auto add_label = [&](const QString& text) {
        auto* l = new QLabel(text, scroll->inner());
        l->setFont(Theme::font(12, true));
        Theme::set_role(l, "tone", "secondary");
        fields->addSpacing(10);
        fields->addWidget(l);
    };
    auto make_entry = [&](int width) {
        auto* e = new QLineEdit(scroll->inner());
        e->setFixedSize(width, Theme::INPUT_HEIGHT);
        e->setFont(Theme::font(13));
        return e;
    };
    auto make_combo = [&](const QStringList& items, int width) {
        auto* c = new QComboBox(scroll->inner());
        c->addItems(items);
        c->setFixedSize(width, Theme::INPUT_HEIGHT);
        c->setFont(Theme::font(12));
        return c;
    };

    add_label("Nombre Completo:");
    name_ = make_entry(kFieldWidth);
    fields->addWidget(name_);

    add_label("Identificación (Cédula/RIF):");
    QStringList letters;
    // A string_view need not end in a null character, so its length is passed along.
    for (std::string_view l : DOCUMENTOS_USUARIOS) letters << QString::fromUtf8(l.data(), int(l.size()));
    auto* doc_row = new QHBoxLayout;
    doc_row->setSpacing(10);
    doc_type_ = make_combo(letters, 100);
    doc_number_ = make_entry(kFieldWidth - 100 - 10);
    doc_row->addWidget(doc_type_);
    doc_row->addWidget(doc_number_);
    doc_row->addStretch(1);
    fields->addLayout(doc_row);

    add_label("Teléfono:");
    phone_ = make_entry(kFieldWidth);
    fields->addWidget(phone_);

    add_label("Límite de Crédito ($):");
    limit_ = make_entry(kFieldWidth);
    select_on_focus(limit_);  // it shows the limit to edit
    fields->addWidget(limit_);

    add_label("Estado del Cliente:");
    status_ = make_combo({"Activo", "Bloqueado"}, kFieldWidth);
    fields->addWidget(status_);
    fields->addStretch(1);
    v->addWidget(scroll, 1);

    save_btn_ = new QPushButton("GUARDAR CAMBIOS", this);
    save_btn_->setObjectName("clientSaveButton");
    save_btn_->setFont(Theme::font(15, true));
    save_btn_->setFixedSize(kFieldWidth, 50);
    save_btn_->setCursor(Qt::PointingHandCursor);
    save_btn_->setStyleSheet(
        QString("QPushButton#clientSaveButton { background-color: #10b981; color: #ffffff; border: none;"
                " border-radius: %1px; }"
                "QPushButton#clientSaveButton:hover { background-color: #059669; }")
            .arg(Theme::INPUT_CORNER_RADIUS));
    v->addWidget(save_btn_, 0, Qt::AlignHCenter);
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });

    if (client) {
        name_->setText(qs(client->cliente_nombre));
        QString doc = qs(client->cliente_numero_documento);
        // An empty document is handled apart from split_document only to say so plainly: both ways
        // lead to "V" and an empty number, which save refuses until one is typed.
        auto [letter, number] = doc.isEmpty() ? std::pair<QString, QString>{"V", ""} : split_document(doc);
        // A letter the list does not offer is kept, so saving writes the document back unchanged.
        if (doc_type_->findText(letter) < 0) doc_type_->addItem(letter);
        doc_type_->setCurrentText(letter);
        doc_number_->setText(number);
        phone_->setText(qs(client->cliente_telefono));
        // A client without a limit shows "0", and saving then writes 0 as the limit.
        limit_->setText(client->cliente_limite_credito ? qs(pynum(*client->cliente_limite_credito)) : "0");
        QString estado = qs(client->cliente_estado);
        // The combo is not editable, so setCurrentText ignores a text that is not in its list.
        // Without this entry an unlisted status would stay displayed as "Activo", and the next
        // save would overwrite it.
        if (!estado.isEmpty() && status_->findText(estado) < 0) status_->addItem(estado);
        status_->setCurrentText(estado.isEmpty() ? "Activo" : estado);
    } else {
        doc_type_->setCurrentText("V");
        doc_number_->setText("0");
        limit_->setText("0");
        status_->setCurrentText("Activo");
    }

    Theme::center_window(this, 480, 650);
}

// The checks run from the limit to the required fields to the document, and the first that fails
// shows its message and returns false with the window still open. True means the database took the
// client.
bool ClientForm::save() {
    const std::string nombre = name_->text().trimmed().toStdString();
    const std::string telefono = phone_->text().trimmed().toStdString();
    const QString number = doc_number_->text().trimmed();
    // The join always holds at least the hyphen, so the test for a missing document below looks at
    // number and not at this text.
    std::string documento = (doc_type_->currentText() + "-" + number).toStdString();

    // No value means that the text could not be read as an amount, which is kept apart from a
    // limit of 0.
    std::optional<double> limite = parse_amount_text(limit_->text());
    if (!limite) {
        dialogs().error(this, "Error", "El límite debe ser un número válido");
        return false;
    }
    if (nombre.empty() || number.isEmpty()) {
        dialogs().error(this, "Error", "Nombre y documento son obligatorios");
        return false;
    }
    // A document typed anew must be a Venezuelan one (and a RIF's check digit right); one saved
    // as the client row already holds it stays as it is.
    if (!client_id_ || documento != stored_document_) {
        // Also reached when an edit alters only the form of the document: one stored as "12345678"
        // is joined as "V-12345678", which differs, so it is checked like a new one.
        ClientDocument d = check_client_document(documento);
        if (!d.ok) {
            dialogs().error(this, "Error", qs(d.error));
            return false;
        }
        // From here on the normalised form is used, both for the write and for the saved signal,
        // so the two agree even if the user typed it another way.
        documento = d.normalizado;
    }
    const std::string estado = status_->currentText().toStdString();
    // Editing keeps the client's stored credit days; a new client gets 30.
    Result r = client_id_ ? db_.update_client(*client_id_, nombre, documento, telefono, *limite, dias_credito_, estado)
                          : db_.add_client(nombre, documento, telefono, *limite, 30, estado);
    // A refusal by the database leaves the fields as typed, so the user can correct them and save
    // again.
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    dialogs().info(this, "Éxito", "Operación completada");
    // Carries the document as it was sent to the database, not the raw field text, so a receiver
    // can look the client up by it. It goes out before accept closes the window.
    emit saved(QString::fromStdString(documento));
    accept();
    return true;
}

}  // namespace vendara::ui
