/*
 * Builds the page of advanced settings and stores each change as the user makes or confirms it.
 * The constructor fills the controls from one read of the configuration row and from the
 * application settings, and connects the signals only afterwards. Sales rate, IGTF, blind closing
 * and terminal lock go to the database through update_config(); colour mode and number format go
 * to the settings through save_setting(). Each handler reports its outcome in a dialog.
 */
#include "modules/config/advanced_tab.h"

#include <QSpinBox>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app_context.h"
#include "util/number_format.h"
#include "modules/config/config_widgets.h"
#include "theme/theme.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"

namespace vendara::ui {

namespace {
// The colour modes as stored in settings.json and as the segments name them.
const QList<QPair<QString, QString>> kModes = {{"System", "Sistema"}, {"Light", "Claro"}, {"Dark", "Oscuro"}};
// An unknown stored value falls back to the first entry, so a setting such as "Blue" is shown as
// "Sistema".
QString mode_label(const QString& stored) {
    for (const auto& [s, l] : kModes)
        if (s == stored) return l;
    return kModes.front().second;
}
// The inverse of mode_label(): "Oscuro" gives "Dark", and an unknown label gives "System".
QString mode_stored(const QString& label) {
    for (const auto& [s, l] : kModes)
        if (l == label) return s;
    return kModes.front().first;
}

// Takes over a `choice` created without a parent: setParent() hands its ownership to the new card
// line.
QFrame* choice_line(const QString& label, SegmentedButton* choice, QWidget* parent) {
    auto* line = new QFrame(parent);
    Theme::apply_card_style(line);
    line->setFixedHeight(70);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(20, 0, 20, 0);
    h->addWidget(config_label(label, 13, true, "text", line));
    h->addStretch(1);
    choice->setParent(line);
    choice->setFixedWidth(330);
    h->addWidget(choice);
    return line;
}
}  // namespace

AdvancedTab::AdvancedTab(QWidget* parent, DatabaseManager& db, AppContext& context)
    : QWidget(parent), db_(db), context_(context) {
    QVBoxLayout* v = scrolling_page(this, 30, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(10);

    v->addWidget(config_label("Preferencias del Motor de Ventas", 16, true, "muted", in));
    rate_ = new SegmentedButton({"BCV", "USDT", "EURO"});
    // This one read supplies the starting state of the rate, IGTF, blind closing and lock controls
    // below.
    Row config = db_.get_config();
    const Value* pref = config.find("preferencia_tasa");
    // A missing, null or empty preference selects "BCV".
    rate_->set_value(pref && !pref->is_null() && !pref->as_text().empty() ? QString::fromStdString(pref->as_text())
                                                                          : QString("BCV"));
    v->addWidget(choice_line("Referencia de Tasa para Ventas", rate_, in));
    v->addSpacing(20);

    // IGTF: the tax special taxpayers charge on what is paid in foreign currency.
    v->addWidget(config_label("Impuesto a las Grandes Transacciones Financieras (IGTF)", 16, true, "muted", in));
    auto* igtf_line = new QFrame(in);
    Theme::apply_card_style(igtf_line);
    igtf_line->setFixedHeight(70);
    auto* ih = new QHBoxLayout(igtf_line);
    ih->setContentsMargins(20, 0, 20, 0);
    ih->setSpacing(12);
    ih->addWidget(config_label("Cobrar IGTF sobre los pagos en divisas", 13, true, "text", igtf_line));
    ih->addStretch(1);
    ih->addWidget(config_label("Porcentaje:", 12, false, "secondary", igtf_line));
    igtf_pct_ = config_entry(80, igtf_line);
    igtf_pct_->setObjectName("igtfPercent");
    ih->addWidget(igtf_pct_);
    ih->addWidget(config_label("%", 12, false, "secondary", igtf_line));
    igtf_ = new Switch(QString(), igtf_line);
    // The IGTF switch is not connected to a handler: turning it changes nothing in the database
    // until the save button stores it together with the percentage.
    igtf_->setCheckable(true);
    igtf_->set_progress_color(QColor(Theme::SUCCESS));
    igtf_->setAccessibleName("Cobrar IGTF");
    ih->addWidget(igtf_);
    igtf_save_ = config_button(" Guardar", "save", "primary", 12, 36, igtf_line);
    ih->addWidget(igtf_save_);
    const Value* on = config.find("igtf_activo");
    const Value* pct = config.find("igtf_porcentaje");
    // A missing or null flag counts as off.
    igtf_->setChecked(on && !on->is_null() && on->as_int() != 0);
    // Without a stored percentage the field starts at 3. The 'g' format with six significant
    // digits drops trailing zeros: 3.0 is written "3" and 3.50 is written "3.5".
    igtf_pct_->setText(QString::number(pct && !pct->is_null() ? pct->as_double() : 3.0, 'g', 6));
    v->addWidget(igtf_line);
    v->addSpacing(20);

    // The closing count typed without the expected cash in view, so the count is the cashier's own.
    v->addWidget(config_label("Cierre de Caja", 16, true, "muted", in));
    auto* blind_line = new QFrame(in);
    Theme::apply_card_style(blind_line);
    blind_line->setFixedHeight(70);
    auto* bh = new QHBoxLayout(blind_line);
    bh->setContentsMargins(20, 0, 20, 0);
    bh->setSpacing(12);
    auto* blind_text = new QVBoxLayout;
    blind_text->setSpacing(2);
    blind_text->addWidget(config_label("Cierre a ciegas", 13, true, "text", blind_line));
    blind_text->addWidget(config_label("El cajero cuenta el efectivo sin ver los montos esperados; se muestran al "
                                       "confirmar el conteo.",
                                       11, false, "secondary", blind_line));
    bh->addLayout(blind_text);
    bh->addStretch(1);
    blind_close_ = new Switch(QString(), blind_line);
    blind_close_->setCheckable(true);
    blind_close_->set_progress_color(QColor(Theme::SUCCESS));
    blind_close_->setAccessibleName("Cierre a ciegas");
    const Value* blind = config.find("cierre_a_ciegas");
    // Set before toggled is connected at the end of the constructor; otherwise opening the page
    // with the switch on would store the value again and show a message.
    blind_close_->setChecked(blind && !blind->is_null() && blind->as_int() != 0);
    bh->addWidget(blind_close_);
    v->addWidget(blind_line);
    v->addSpacing(20);

    // The terminal locks itself after these minutes without use; the cashier's sales stay open.
    v->addWidget(config_label("Bloqueo de la Terminal", 16, true, "muted", in));
    auto* lock_line = new QFrame(in);
    Theme::apply_card_style(lock_line);
    lock_line->setFixedHeight(70);
    auto* lh = new QHBoxLayout(lock_line);
    lh->setContentsMargins(20, 0, 20, 0);
    lh->setSpacing(12);
    auto* lock_text = new QVBoxLayout;
    lock_text->setSpacing(2);
    lock_text->addWidget(config_label("Bloquear tras minutos sin uso", 13, true, "text", lock_line));
    lock_text->addWidget(config_label("0: nunca. Se desbloquea con la contraseña o el PIN del cajero.", 11, false,
                                      "secondary", lock_line));
    lh->addLayout(lock_text);
    lh->addStretch(1);
    lock_minutes_ = new QSpinBox(lock_line);
    // The range must be set before the value, because QSpinBox limits values to its range and by
    // default stops at 99. A stored value above the maximum is shown as the maximum.
    lock_minutes_->setRange(0, DatabaseManager::MAX_LOCK_MINUTES);
    lock_minutes_->setSuffix(" min");
    lock_minutes_->setFixedSize(110, 38);
    lock_minutes_->setAccessibleName("Bloquear tras minutos sin uso");
    // A missing or null value becomes 0, which means the terminal never locks itself.
    lock_minutes_->setValue(static_cast<int>(config.find("bloqueo_minutos") && !config.find("bloqueo_minutos")->is_null()
                                                 ? config.find("bloqueo_minutos")->as_int()
                                                 : 0));
    lh->addWidget(lock_minutes_);
    lock_save_ = new QPushButton("Guardar", lock_line);
    lock_save_->setFixedHeight(38);
    lock_save_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(lock_save_, "btn", "primary");
    lh->addWidget(lock_save_);
    v->addWidget(lock_line);
    v->addSpacing(20);

    v->addWidget(config_label("Apariencia y Visualización", 16, true, "muted", in));
    mode_ = new SegmentedButton({"Sistema", "Claro", "Oscuro"});
    // "System" stays in place when the setting is absent or is not a string; the type is checked
    // before the value is read as text.
    QString mode = "System";
    if (context_.settings.contains("appearance_mode") && context_.settings["appearance_mode"].is_string())
        mode = QString::fromStdString(context_.settings["appearance_mode"].get<std::string>());
    mode_->set_value(mode_label(mode));
    v->addWidget(choice_line("Modo de Color del Sistema", mode_, in));
    number_format_ = new SegmentedButton({QString::fromStdString(number_format_name(NumberFormat::PointDecimal)),
                                          QString::fromStdString(number_format_name(NumberFormat::CommaDecimal))});
    // The selected segment comes from the format in use in the program, not from the settings, and
    // its label is made by the same function as the segment names.
    number_format_->set_value(QString::fromStdString(number_format_name(vendara::number_format())));
    v->addWidget(choice_line("Formato de números", number_format_, in));
    v->addWidget(config_label("1,234.56: punto para los decimales · 1.234,56: coma para los decimales. Pantallas, "
                              "documentos y exportaciones lo siguen; los campos aceptan ambas formas.",
                              11, false, "secondary", in));
    v->addStretch(1);

    // From here on the controls act on the user's changes. Rate, colour mode, number format and
    // blind closing are stored at once, while the IGTF percentage and the lock minutes wait for
    // their buttons.
    connect(rate_, &SegmentedButton::clicked, this, &AdvancedTab::set_rate_reference);
    connect(mode_, &SegmentedButton::clicked, this, [this](const QString& label) { set_appearance(mode_stored(label)); });
    connect(number_format_, &SegmentedButton::clicked, this, &AdvancedTab::set_number_format);
    connect(igtf_save_, &QPushButton::clicked, this, &AdvancedTab::save_igtf);
    connect(blind_close_, &QAbstractButton::toggled, this, &AdvancedTab::save_blind_close);
    connect(lock_save_, &QPushButton::clicked, this, &AdvancedTab::save_lock_minutes);
}

// The spin box already keeps the number within its range, so there is no check here. Zero is
// stored like any other value and only changes the wording of the message.
void AdvancedTab::save_lock_minutes() {
    const int minutes = lock_minutes_->value();
    Result r = db_.update_config("bloqueo_minutos", minutes);
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    dialogs().info(this, "Configuración",
                   minutes == 0 ? QString("La terminal no se bloqueará sola.")
                                : QString("La terminal se bloqueará tras %1 minuto(s) sin uso.").arg(minutes));
}

// Runs on every toggle, with `on` as the new state, and stores it as 1 or 0.
void AdvancedTab::save_blind_close(bool on) {
    Result r = db_.update_config("cierre_a_ciegas", on ? 1 : 0);
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        // The switch shows what is stored.
        QSignalBlocker quiet(blind_close_);
        // Since this handler runs only on a change, the previous state is !on. The blocker keeps
        // setChecked() from emitting toggled, which would call this method again and try to store
        // the opposite value.
        blind_close_->setChecked(!on);
        return;
    }
    dialogs().info(this, "Configuración",
                   on ? QString("Cierre a ciegas activado: el cajero contará el efectivo sin ver los montos esperados.")
                      : QString("Cierre a ciegas desactivado: el cierre muestra los montos esperados."));
}

// Stores the percentage and the switch together. The percentage has to be valid even when the
// switch is off, because it is written in both cases.
void AdvancedTab::save_igtf() {
    std::optional<double> pct = parse_amount_text(igtf_pct_->text());
    // Both limits are excluded: 0 and 100 are refused, 0.5 and 99.9 pass. A text that is not a
    // number is refused with the same message, before anything is stored.
    if (!pct || *pct <= 0 || *pct >= 100) {
        dialogs().error(this, "Error", "Porcentaje de IGTF inválido: escriba un número mayor que 0 y menor que 100 (por ejemplo 3).");
        return;
    }
    Result r = db_.update_config("igtf_porcentaje", *pct);
    // The switch is written only if the percentage was accepted, so IGTF is not turned on here
    // with a percentage the database has just refused. `r` then holds the result of the last write
    // tried.
    if (r.ok) r = db_.update_config("igtf_activo", igtf_->isChecked() ? 1 : 0);
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    // In the message "%1" is replaced and the second percent sign stays as text, so 3 reads "3%".
    dialogs().info(this, "Configuración",
                   igtf_->isChecked()
                       ? QString("El IGTF del %1% se cobrará sobre los pagos en divisas.").arg(QString::number(*pct, 'g', 6))
                       : QString("El IGTF no se cobrará."));
}

// `value` is the text of the clicked segment and is stored exactly as shown, so renaming a segment
// would also change what is written to preferencia_tasa.
void AdvancedTab::set_rate_reference(const QString& value) {
    Result r = db_.update_config("preferencia_tasa", value.toStdString());
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    dialogs().info(this, "Configuración",
                   QString("El sistema ahora usará la tasa %1 como referencia de venta.").arg(value));
}

// Expects the stored name, such as "Dark", not the label; the connection in the constructor
// converts it. The theme changes first and the setting is written after, so when saving fails the
// new colours remain on screen.
void AdvancedTab::set_appearance(const QString& mode) {
    Theme::set_appearance_mode(mode);
    Theme::update_palette();
    Theme::apply_table_style();
    try {
        context_.save_setting("appearance_mode", mode.toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo guardar la preferencia: %1").arg(e.what()));
        return;
    }
    dialogs().info(this, "Apariencia", QString("Se ha cambiado el modo de color a: %1").arg(mode_label(mode)));
}

// Saves first and switches the running format only after that succeeds, so the two do not drift
// apart when the settings cannot be written.
void AdvancedTab::set_number_format(const QString& name) {
    // `name` is the segment's text, which is also what gets saved; a name that matches no format
    // is ignored without a message.
    const auto f = number_format_from_name(name.toStdString());
    if (!f) return;
    try {
        context_.save_setting(NUMBER_FORMAT_SETTING, name.toStdString());
    } catch (const std::exception& e) {
        // The format in use has not changed yet, so its name puts the selection back where it was
        // before the click.
        number_format_->set_value(QString::fromStdString(number_format_name(vendara::number_format())));
        dialogs().error(this, "Error", QString("No se pudo guardar la preferencia: %1").arg(e.what()));
        return;
    }
    // The format must be in place before the notification below, since whoever redraws on it
    // formats the figures with the current setting.
    vendara::set_number_format(*f);
    // Figures drawn before the change are drawn again: the core reports the configuration as changed.
    db_.changes().notify(StoreChange{StoreChangeKind::Configuration});
    dialogs().info(this, "Formato de números",
                   QString("Los montos se mostrarán como %1 en pantallas, documentos y exportaciones. Los campos "
                           "siguen aceptando ambas formas.")
                       .arg(name));
}

}  // namespace vendara::ui
