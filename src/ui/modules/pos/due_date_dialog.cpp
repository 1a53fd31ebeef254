/*
 * Asks for a date in a small modal window and hands the trimmed text to the callback given at
 * construction. Enter in the field and the button both lead to accept_date, which either reports
 * the error and leaves the window open for another try, or runs the callback and closes.
 */
#include "modules/pos/due_date_dialog.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

DueDateDialog::DueDateDialog(QWidget* parent, const QString& current, std::function<void(const QString&)> on_accept)
    : QDialog(parent), on_accept_(std::move(on_accept)) {
    setWindowTitle("Seleccionar Fecha");
    setModal(true);
    // Closing deletes the dialog, so it must be created with new and its pointer not used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(30, 30, 30, 30);
    lay->setSpacing(14);
    lay->addStretch(1);
    auto* label = new QLabel("Ingrese fecha (YYYY-MM-DD):", this);
    label->setFont(Theme::font(12));
    label->setAlignment(Qt::AlignCenter);
    lay->addWidget(label);
    field_ = new QLineEdit(current, this);
    field_->setFixedWidth(200);
    field_->setFixedHeight(Theme::INPUT_HEIGHT);
    field_->setFont(Theme::font(13));
    field_->setAlignment(Qt::AlignCenter);
    lay->addWidget(field_, 0, Qt::AlignHCenter);
    accept_ = new QPushButton("Aceptar", this);
    accept_->setFont(Theme::font(13, true));
    accept_->setFixedSize(200, 40);
    // An auto-default button would also be pressed by Enter in the field, running accept_date a
    // second time.
    accept_->setAutoDefault(false);
    Theme::set_role(accept_, "btn", "success");
    lay->addWidget(accept_, 0, Qt::AlignHCenter);
    lay->addStretch(1);
    connect(field_, &QLineEdit::returnPressed, this, [this] { accept_date(); });
    connect(accept_, &QPushButton::clicked, this, [this] { accept_date(); });
    Theme::center_window(this, 300, 350);
    field_->setFocus();
}

bool DueDateDialog::is_valid_date(const QString& text) {
    static const QRegularExpression form("^\\d{4}-\\d{2}-\\d{2}$");
    // The pattern demands the padded zeros, and QDate then turns down days that do not exist, such
    // as February 30.
    return form.match(text).hasMatch() && QDate::fromString(text, "yyyy-MM-dd").isValid();
}

void DueDateDialog::accept_date() {
    QString text = field_->text().trimmed();
    if (!is_valid_date(text)) {
        dialogs().error(this, "Error", "Formato inválido. Use YYYY-MM-DD");
        return;
    }
    if (on_accept_) on_accept_(text);
    close();
}

}  // namespace vendara::ui
