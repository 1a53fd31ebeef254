/*
 * Shows the form for one payment method, fills it from the record it is given, and writes it back
 * or deletes it through DatabaseManager. Whether method_ holds a value decides between the two
 * uses: with one, save() updates that record and a delete button exists; without one, save() adds
 * a new record. Name, reference flag and state go in a first write, the currency in a second one
 * that needs the method's id. changed() is emitted after the writes and just before the window
 * accepts, so a listener can reload its list.
 */
#include "modules/config/payment_method_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
// The window is 420 wide with side margins of 50, which leaves 420 - 50 - 50 = 320: fields of this
// width fill the column exactly. Change the three numbers together.
constexpr int kWidth = 320;

QLabel* field_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(12, true));
    Theme::set_role(l, "tone", "secondary");
    return l;
}
}  // namespace

// The argument is moved into method_, so the body must read the member and not the parameter.
PaymentMethodDialog::PaymentMethodDialog(QWidget* parent, DatabaseManager& db, std::optional<MetodoPago> method)
    : QDialog(parent), db_(db), method_(std::move(method)) {
    setModal(true);
    setWindowTitle(method_ ? "Editar: " + QString::fromStdString(method_->metodo_pago_nombre) : "Configurar Pago");
    // The size is fixed before the move below, because the centring uses width() and height().
    setFixedSize(420, 580);
    setAttribute(Qt::WA_StyledBackground);
    Theme::set_role(this, "card", "page");
    // Centred by its real size in the free part of the screen.
    if (QScreen* s = screen()) {
        // The top left corner is added because the free area of a second screen, or of one with a
        // panel at its edge, does not start at 0,0.
        const QRect area = s->availableGeometry();
        move(area.topLeft() + Theme::centered_origin(area.size(), width(), height()));
    }

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(50, 30, 50, 20);
    v->setSpacing(6);
    auto* title = new QLabel("Detalles del Canal", this);
    title->setFont(Theme::font(20, true));
    Theme::set_role(title, "tone", "primary");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(20);

    v->addWidget(field_label("Nombre del Método:", this));
    name_ = new QLineEdit(this);
    name_->setFixedSize(kWidth, Theme::INPUT_HEIGHT);
    name_->setFont(Theme::font(13));
    if (method_) name_->setText(QString::fromStdString(method_->metodo_pago_nombre));
    v->addWidget(name_);
    v->addSpacing(14);

    reference_ = new QCheckBox("Solicitar número de referencia/comprobante", this);
    reference_->setFont(Theme::font(12));
    // A new method starts unchecked; the && also keeps an empty optional from being read.
    reference_->setChecked(method_ && method_->metodo_pago_referencia);
    v->addWidget(reference_);
    v->addSpacing(14);

    // The currency the method is paid in: the payment window takes its amounts in it and the
    // drawer of that currency counts its cash.
    v->addWidget(field_label("Moneda:", this));
    currency_ = new QComboBox(this);
    // The second argument is the code that save() reads with currentData(); the label can change
    // without touching what is stored.
    currency_->addItem("Dólares ($)", "USD");
    currency_->addItem("Bolívares (Bs)", "VES");
    currency_->setFixedSize(kWidth, Theme::INPUT_HEIGHT);
    currency_->setFont(Theme::font(12));
    // Index 1 is "VES". A new method, or a stored currency with another text, shows index 0, and
    // saving then writes "USD".
    currency_->setCurrentIndex(method_ && method_->moneda == "VES" ? 1 : 0);
    v->addWidget(currency_);
    v->addSpacing(14);

    v->addWidget(field_label("Estado de Disponibilidad:", this));
    status_ = new QComboBox(this);
    status_->addItems({"Activo", "Inactivo"});
    status_->setFixedSize(kWidth, Theme::INPUT_HEIGHT);
    status_->setFont(Theme::font(12));
    // The list is not editable, so setCurrentText picks the entry with the same text; a state that
    // matches neither leaves the first one, "Activo", selected.
    status_->setCurrentText(method_ ? QString::fromStdString(method_->estado) : "Activo");
    v->addWidget(status_);
    v->addStretch(1);

    save_ = new QPushButton(" GUARDAR CAMBIOS", this);
    save_->setFont(Theme::font(14, true));
    save_->setIcon(icons().icon("save", 18, "white"));
    save_->setIconSize(QSize(18, 18));
    save_->setFixedSize(kWidth, 45);
    save_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(save_, "btn", "success");
    v->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, &PaymentMethodDialog::save);

    // Without a record delete_ keeps its null, so a caller of delete_button() has to test it.
    if (method_) {
        delete_ = new QPushButton(" Eliminar Método", this);
        delete_->setObjectName("deleteMethod");
        delete_->setFont(Theme::font(12, true));
        delete_->setIcon(icons().icon("trash-2", 16, Theme::DANGER));
        delete_->setFixedSize(kWidth, 36);
        delete_->setCursor(Qt::PointingHandCursor);
        delete_->setStyleSheet(QString("QPushButton#deleteMethod { background: transparent; color: %1; border: none;"
                                       " border-radius: 8px; } QPushButton#deleteMethod:hover { background: %2; }")
                                   .arg(Theme::DANGER, Theme::BG_ACCENT));
        v->addWidget(delete_);
        connect(delete_, &QPushButton::clicked, this, &PaymentMethodDialog::delete_method);
    }
}

void PaymentMethodDialog::save() {
    const std::string name = name_->text().toStdString();
    // Trimming serves this test alone: a name of three spaces is refused, while " Efectivo " is
    // sent on with its spaces.
    if (name_->text().trimmed().isEmpty()) {
        dialogs().error(this, "Error", "El nombre es requerido");
        return;
    }
    const int flag = reference_->isChecked() ? 1 : 0;
    // A new method is always created active; the state box only applies when editing.
    Result r = method_ ? db_.update_metodo_pago(method_->metodo_pago_id, name, flag, status_->currentText().toStdString())
                       : db_.add_metodo_pago(name, flag);
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    // The currency is written by id. An edited method brings its own; for an added one the list is
    // read again and searched for exactly the text that was sent.
    std::optional<int64_t> id;
    if (method_) id = method_->metodo_pago_id;
    else
        for (const MetodoPago& m : db_.get_metodos_pago())
            if (m.metodo_pago_nombre == name) id = m.metodo_pago_id;  // the newest of that name
    if (id) {
        Result c = db_.set_metodo_pago_moneda(*id, currency_->currentData().toString().toStdString());
        if (!c.ok) {
            dialogs().error(this, "Error", QString::fromStdString(c.message));
            return;
        }
    }
    dialogs().info(this, "Éxito", QString::fromStdString(r.message));
    emit changed();
    accept();
}

void PaymentMethodDialog::delete_method() {
    // The method is public, so it can be called on a form for a new method, which has no button
    // for it and nothing to delete.
    if (!method_) return;
    QString question = "¿Eliminar definitivamente '" + QString::fromStdString(method_->metodo_pago_nombre) + "'?";
    if (!dialogs().ask_yes_no(this, "⚠️ Seguridad", question)) return;
    Result r = db_.delete_metodo_pago(method_->metodo_pago_id);
    if (!r.ok) {
        // The window stays open, and says why.
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    emit changed();
    accept();
}

}  // namespace vendara::ui
