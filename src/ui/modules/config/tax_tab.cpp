/*
 * Builds the tax settings form and moves its values to and from the database. The constructor lays
 * out the widgets and ends in reload(), which fills them from get_tax_settings(). The save button
 * runs save(), which checks the three rates, stores those that changed with the chosen date, then
 * stores the two options and calls reload() again. The rates travel through parallel arrays in one
 * fixed order: general, reducida, adicional.
 */
#include "modules/config/tax_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/config/config_widgets.h"
#include "services/tax_math.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/amount_parser.h"
#include "util/money.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
// Index i means the same rate in kKeys, kLabels, rates_ and the local arrays of reload() and
// save(), so a reordering must touch them all. The keys are also what set_tax_rate() receives.
const char* const kKeys[] = {"iva_general", "iva_reducida", "iva_adicional"};
const char* const kLabels[] = {"Alícuota general (%)", "Alícuota reducida (%)",
                               "Alícuota adicional: total de bienes de lujo (%)"};
// Turns "2025-03-09" into "09/03/2025" by slicing at fixed positions; text that is not 10
// characters long is shown unchanged.
QString dmy(const std::string& ymd) {
    return ymd.size() == 10 ? qs(ymd.substr(8, 2) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(0, 4)) : qs(ymd);
}
}  // namespace

TaxTab::TaxTab(QWidget* parent, DatabaseManager& db) : QWidget(parent), db_(db) {
    QVBoxLayout* v = scrolling_page(this, 40, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(6);
    v->addWidget(config_label("IVA de las ventas", 16, true, "muted", in));
    v->addSpacing(6);
    for (int i = 0; i < 3; ++i) {
        v->addWidget(config_label(kLabels[i], 12, true, "secondary", in));
        rates_[i] = config_entry(200, in);
        rates_[i]->setObjectName(kKeys[i]);
        v->addWidget(rates_[i]);
    }
    v->addWidget(config_label("Vigentes desde", 12, true, "secondary", in));
    desde_ = new QDateEdit(QDate::currentDate(), in);
    desde_->setCalendarPopup(true);
    desde_->setDisplayFormat("dd/MM/yyyy");
    desde_->setFixedSize(200, Theme::INPUT_HEIGHT);
    v->addWidget(desde_);
    v->addSpacing(10);
    incluyen_ = new QCheckBox("Los precios de venta incluyen el IVA", in);
    incluyen_->setFont(Theme::font(12));
    v->addWidget(incluyen_);
    v->addWidget(config_label("Categoría de IVA de los productos nuevos", 12, true, "secondary", in));
    defecto_ = new QComboBox(in);
    // Each item carries its one-letter code as data: reload() finds the item by that code and
    // save() reads it back, so the visible text can change freely.
    for (char c : {IVA_GENERAL, IVA_REDUCIDA, IVA_ADICIONAL, IVA_EXENTO})
        defecto_->addItem(QString(QChar(c)) + " — " + qs(tax_category_name(c)), QString(QChar(c)));
    defecto_->setFixedSize(300, Theme::INPUT_HEIGHT);
    v->addWidget(defecto_);
    v->addSpacing(10);
    history_ = config_label("", 11, false, "secondary", in);
    history_->setWordWrap(true);
    history_->setMaximumWidth(550);
    v->addWidget(history_);
    v->addSpacing(15);
    save_ = config_button(" GUARDAR IMPUESTOS", "save", "success", 14, 45, in);
    save_->setFixedWidth(550);
    v->addWidget(save_);
    v->addStretch(1);
    // The lambda drops both the button's checked flag and the bool that save() returns; save() has
    // already told the user the outcome.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    reload();
}

// Overwrites the rates, both options and the history text with the stored values, dropping unsaved
// edits to them; the date field keeps what the user chose.
void TaxTab::reload() {
    try {
        TaxSettings s = db_.get_tax_settings();
        const double now[] = {s.vigentes.general, s.vigentes.reducida, s.vigentes.adicional};
        // Format 'g' drops trailing zeros, so 16.00 shows as "16" and 8.50 as "8.5".
        for (int i = 0; i < 3; ++i) rates_[i]->setText(QString::number(round_to(now[i], 2), 'g', 8));
        incluyen_->setChecked(s.precios_incluyen_iva);
        // findData() answers -1 for a code that is not in the list; the max turns that into 0, the
        // general category.
        defecto_->setCurrentIndex(std::max(0, defecto_->findData(QString(QChar(s.categoria_defecto)))));
        QStringList lines;
        for (const TaxRateEntry& e : s.historial) {
            QString name = e.clave == "iva_general" ? "general" : e.clave == "iva_reducida" ? "reducida" : "adicional";
            lines << QString("%1 %2 desde el %3").arg(qs(rate_text(e.alicuota)), name, dmy(e.vigente_desde));
        }
        history_->setText("Alícuotas configuradas: " + lines.join("; ") + ".");
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
}

// A rejected rate ends the call before anything is written. Past that point the steps are
// independent: one may fail while others are stored, and the failures are gathered into a single
// message.
bool TaxTab::save() {
    const std::string desde = desde_->date().toString("yyyy-MM-dd").toStdString();
    double values[3];
    for (int i = 0; i < 3; ++i) {
        auto v = parse_amount(rates_[i]->text().toStdString());
        // Both ends are excluded: 0 and 100 are refused, while 0.5 and 99.9 pass. Text that does
        // not parse is refused the same way.
        if (!v || *v <= 0 || *v >= 100) {
            dialogs().error(this, "Error", QString("%1: escriba un porcentaje mayor que 0 y menor que 100.").arg(kLabels[i]));
            return false;
        }
        values[i] = *v;
    }
    QStringList failures;
    try {
        // Only a rate that differs from the one in force that day is stored, so saving the
        // options alone leaves the rates' history as it was.
        TaxSettings s = db_.get_tax_settings();
        const double current[] = {s.vigentes.general, s.vigentes.reducida, s.vigentes.adicional};
        for (int i = 0; i < 3; ++i) {
            // Both sides are rounded to the two decimals that reload() shows, so an untouched
            // field counts as unchanged: a stored 16.004 appears as "16" and both round to 16.00.
            if (round_to(values[i], 2) == round_to(current[i], 2)) continue;
            Result r = db_.set_tax_rate(kKeys[i], values[i], desde);
            if (!r.ok) failures << QString(kLabels[i]) + ": " + qs(r.message);
        }
    } catch (const std::exception& e) {
        // An exception skips the rates still to come, but the options below are attempted all the
        // same.
        failures << qs(e.what());
    }
    // at(0) needs a selected item with non-empty data; the constructor fills the list and reload()
    // selects an entry, falling back to the first.
    Result o = db_.set_tax_options(incluyen_->isChecked(), defecto_->currentData().toString().at(0).toLatin1());
    if (!o.ok) failures << qs(o.message);
    // Runs after failures too, so the form shows what is really stored; a rate the database
    // refused goes back to its old value.
    reload();
    if (!failures.isEmpty()) {
        dialogs().error(this, "Error", "No se guardó todo:\n" + failures.join("\n"));
        return false;
    }
    dialogs().info(this, "Éxito", "Configuración de impuestos guardada");
    return true;
}

}  // namespace vendara::ui
