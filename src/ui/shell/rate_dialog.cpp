/*
 * Lets the operator type an exchange rate and carries it to the database and then to the running
 * session. save() goes through fixed stages: parsing, upper limit, confirmation of a large jump,
 * storage, and finally the shell's rate and its subscribers. A refusal at one of the first four
 * returns with the dialog still open, the typed text in place and the session's rate not yet
 * touched.
 */
#include "shell/rate_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "rates/manual_rate.h"
#include "shell/app_pos.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/pynum.h"
#include "widgets/select_on_focus.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

std::optional<double> RateDialog::parse_rate(const QString& text) {
    // The string_view borrows these bytes, so the array must live until the parser returns.
    const QByteArray utf8 = text.toUtf8();
    return vendara::parse_manual_rate(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

RateDialog::RateDialog(AppPOS& shell, QWidget* parent, const QString& reason) : QDialog(parent), shell_(shell) {
    setWindowTitle("Actualizar Tasa de Cambio");
    setModal(true);
    setFixedSize(400, reason.isEmpty() ? 300 : 330);
    // Qt deletes the dialog once it closes, so it has to be created with new, and a pointer to it
    // must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(shell_.icon_factory().pixmap("refresh-cw", 40, Theme::PRIMARY));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* title = new QLabel("Tasa del Día (Bs/$)", this);
    QFont tf(ctk_font());
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* hint = new QLabel("Introduzca el valor actual del mercado o BCV", this);
    hint->setFont(Theme::font(12));
    hint->setStyleSheet("color: gray;");
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    if (!reason.isEmpty()) {
        reason_ = new QLabel(reason, this);
        reason_->setFont(Theme::font(12, true));
        Theme::set_role(reason_, "tone", "danger");
        reason_->setAlignment(Qt::AlignCenter);
        reason_->setWordWrap(true);
        v->addWidget(reason_);
    }
    v->addSpacing(8);

    entry_ = new QLineEdit(QString::fromStdString(vendara::pynum(shell_.tasa_val())), this);
    entry_->setFixedSize(280, 45);
    entry_->setFont(Theme::font(16));
    entry_->setAlignment(Qt::AlignCenter);
    select_on_focus(entry_);
    v->addWidget(entry_, 0, Qt::AlignHCenter);
    v->addSpacing(8);
    save_ = new QPushButton("GUARDAR CAMBIOS", this);
    save_->setFixedSize(280, 45);
    save_->setFont(Theme::font(14, true));
    save_->setCursor(Qt::PointingHandCursor);
    // An auto-default button would also react to Return in the entry, and save() would run twice,
    // as returnPressed already calls it.
    save_->setAutoDefault(false);
    Theme::set_role(save_, "btn", "warning");
    v->addWidget(save_, 0, Qt::AlignHCenter);
    v->addStretch(1);
    connect(save_, &QPushButton::clicked, this, &RateDialog::save);
    connect(entry_, &QLineEdit::returnPressed, this, &RateDialog::save);
}

void RateDialog::save() {
    auto value = parse_rate(entry_->text());
    if (!value) {
        dialogs().error(this, "Error", vendara::MANUAL_RATE_INVALID);
        return;
    }
    // The limit itself is still accepted; a larger value is refused before the database is
    // touched.
    if (*value > MAX_TASA) {
        dialogs().error(this, "Error", "La tasa no puede pasar de 1,000,000,000 Bs/$");
        return;
    }
    // A jump of more than half the last stored rate is more often a slip of the finger (a digit
    // too many, the comma in the wrong place) than a real change: it is asked about first.
    double anterior = 0;
    // A failed read is logged and leaves anterior at 0, which skips the question below instead of
    // blocking the save.
    try {
        const TasaInfo last = shell_.db().get_tasa_info();
        if (last.stored) anterior = last.tasa;
    } catch (const std::exception& e) {
        shell_.db().logger.warning(std::string("No se pudo leer la tasa anterior: ") + e.what());
    }
    // With the 50 % the message names and a previous rate of 40, typing 401 differs by 361, more
    // than 20, and is asked about; 60 differs by exactly 20 and passes.
    if (anterior > 0 && std::fabs(*value - anterior) > TASA_SALTO_CONFIRMAR * anterior) {
        const QString text = QString("La nueva tasa (%1 Bs/$) difiere en más de un 50 % de la anterior (%2 Bs/$).\n\n"
                                     "¿Guardar la nueva tasa?")
                                 .arg(QString::fromStdString(vendara::format_currency(*value, false)))
                                 .arg(QString::fromStdString(vendara::format_currency(anterior, false)));
        if (!dialogs().ask_yes_no(this, "Confirmar Tasa", text)) return;
    }
    Result r;
    // An exception becomes a failed Result, so both kinds of failure reach the one error path
    // below.
    try {
        r = shell_.db().update_tasa_dolar(*value);
    } catch (const std::exception& e) {
        r = Result::failure(e.what());
    }
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    TasaInfo typed;
    typed.tasa = *value;
    typed.fuente = TASA_FUENTE_MANUAL;
    typed.fecha = vendara::now_local("%Y-%m-%d %H:%M:%S");
    typed.stored = true;
    // The shell gets the new rate before the change is announced, so a subscriber that asks it for
    // the rate does not meet the old one.
    shell_.set_tasa_info(typed);
    shell_.notify_tasa_change(*value);
    dialogs().info(this, "Éxito", "Tasa actualizada correctamente");
    accept();
}

}  // namespace vendara::ui
