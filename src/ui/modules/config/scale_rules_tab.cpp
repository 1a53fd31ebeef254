/*
 * Edits the rules that tell the till how to split a scale's EAN-13 label into article and weight
 * or price. rules_ mirrors the saved list and the table shows it in the same order, so a table row
 * number is also an index into rules_. Adding, changing and removing work on a copy and hand it to
 * write, which saves it before anything on screen changes. Selecting a row loads its rule into the
 * form, while the trial field reads codes with the saved rules and not with the form.
 */
#include "modules/config/scale_rules_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app_context.h"
#include "modules/config/config_widgets.h"
#include "support/settings_changes.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/segmented_button.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace pr = vendara::printing;

namespace {

// These two texts are both the captions of the selector and the values compared in form_rule,
// set_form and the click handler, so use the constants and not copies of the text.
const QString WEIGHT = "Peso (kg)";
const QString PRICE = "Precio ($)";

// The short form for the table; a kind other than Price reads as weight.
QString kind_text(pr::ScaleValue k) { return k == pr::ScaleValue::Price ? "Precio" : "Peso"; }

// The code's parts as the label carries them: 20 IIIII VVVVV C.
QString layout_text(const pr::ScaleRule& r) {
    // A count below 1 draws no letters. For prefix 20 with 5 article and 5 weight digits the
    // result is 20 AAAAA WWWWW C, which is 2 + 5 + 5 + 1 = 13 digits.
    QString s = QString::fromStdString(r.prefix) + " " + QString(r.item_digits > 0 ? r.item_digits : 0, 'A');
    // The value's own check digit sits between article and value and takes one place: 20 AAAAA K
    // WWWW C is again 13 digits, with one value digit fewer.
    if (r.value_check_digit) s += " K";
    s += " " + QString(r.value_digits > 0 ? r.value_digits : 0, r.kind == pr::ScaleValue::Price ? 'P' : 'W') + " C";
    return s;
}

// The box itself keeps a number within lo and hi; whether the numbers fit together is left to
// scale_rule_problem.
QSpinBox* spin(int lo, int hi, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setMinimumWidth(80);
    return s;
}

}  // namespace

ScaleRulesTab::ScaleRulesTab(QWidget* parent, AppContext& context) : QWidget(parent), context_(context) {
    QVBoxLayout* v = scrolling_page(this, 30, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(10);
    v->addWidget(config_label("Códigos de balanza", 16, true, "muted", in));
    auto* note = config_label("Las etiquetas de la balanza traen un código EAN-13 que empieza por 20 a 29: el código "
                              "del artículo y el peso o el precio. Sin reglas, la terminal busca esos códigos como "
                              "cualquier otro.",
                              11, false, "secondary", in);
    note->setWordWrap(true);
    v->addWidget(note);

    // The column order must match the order in which show_rules adds the items.
    model_ = new QStandardItemModel(0, 6, this);
    model_->setHorizontalHeaderLabels({"Prefijo", "Dígitos del artículo", "Dígitos del valor", "Valor", "Decimales",
                                       "Control del valor"});
    table_ = new QTableView(in);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // selected_row counts on at most one whole row being selected, and the switched-off editing
    // keeps the cells from drifting away from rules_.
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setMinimumHeight(110);
    table_->setMaximumHeight(150);
    v->addWidget(table_);

    auto* form = new QFrame(in);
    Theme::apply_card_style(form);
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(20, 12, 20, 12);
    fv->setSpacing(8);
    auto* row1 = new QHBoxLayout();
    row1->setSpacing(10);
    row1->addWidget(config_label("Prefijo", 12, true, "text", form));
    prefix_ = new QComboBox(form);
    // The list is not editable, so setCurrentText in set_form only takes effect for a prefix found
    // here; another text would leave the previous choice standing.
    for (int p = 20; p <= 29; ++p) prefix_->addItem(QString::number(p));
    prefix_->setMinimumWidth(80);
    row1->addWidget(prefix_);
    row1->addSpacing(12);
    row1->addWidget(config_label("Dígitos del artículo", 12, true, "text", form));
    item_digits_ = spin(1, 9, form);
    row1->addWidget(item_digits_);
    row1->addSpacing(12);
    row1->addWidget(config_label("Dígitos del valor", 12, true, "text", form));
    value_digits_ = spin(1, 9, form);
    row1->addWidget(value_digits_);
    row1->addStretch(1);
    fv->addLayout(row1);
    auto* row2 = new QHBoxLayout();
    row2->setSpacing(10);
    row2->addWidget(config_label("El valor es", 12, true, "text", form));
    kind_ = new SegmentedButton({WEIGHT, PRICE}, form);
    kind_->setFixedWidth(240);
    row2->addWidget(kind_);
    row2->addSpacing(12);
    row2->addWidget(config_label("Decimales", 12, true, "text", form));
    decimals_ = spin(0, 5, form);
    row2->addWidget(decimals_);
    row2->addSpacing(12);
    value_check_ = new QCheckBox("Dígito de control del valor", form);
    value_check_->setFont(Theme::font(12));
    row2->addWidget(value_check_);
    row2->addStretch(1);
    fv->addLayout(row2);
    layout_ = config_label(QString(), 11, false, "secondary", form);
    layout_->setWordWrap(true);
    fv->addWidget(layout_);
    v->addWidget(form);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    add_btn_ = config_button(" Agregar regla", "plus", "primary", 13, 42, in);
    update_btn_ = config_button(" Guardar cambios", "save", "secondary", 13, 42, in);
    remove_btn_ = config_button(" Eliminar", "trash-2", "danger", 13, 42, in);
    buttons->addWidget(add_btn_);
    buttons->addWidget(update_btn_);
    buttons->addWidget(remove_btn_);
    buttons->addStretch(1);
    v->addLayout(buttons);

    v->addSpacing(12);
    v->addWidget(config_label("Probar una etiqueta", 16, true, "muted", in));
    auto* trial = new QHBoxLayout();
    trial->setSpacing(12);
    test_entry_ = config_entry(260, in);
    // A complete sample: with 5 and 5 digits it splits into 20 00123 00750 2. Its last digit is a
    // valid EAN-13 check, since 11 + 3 x 9 = 38 and 2 more make 40.
    test_entry_->setPlaceholderText("2000123007502");
    test_entry_->setMaxLength(13);
    test_btn_ = config_button(" Probar", "search", "secondary", 13, 42, in);
    trial->addWidget(test_entry_);
    trial->addWidget(test_btn_);
    // Beside the field, so the answer is in sight on a small screen.
    test_result_ = config_label(QString(), 12, true, "text", in);
    test_result_->setWordWrap(true);
    trial->addWidget(test_result_, 1);
    v->addLayout(trial);
    v->addStretch(1);

    // One handler for the form's controls, so the description under them follows each change at
    // once.
    auto changed = [this] { show_layout(); };
    connect(prefix_, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
    connect(item_digits_, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    connect(value_digits_, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    connect(decimals_, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    connect(value_check_, &QCheckBox::toggled, this, changed);
    connect(kind_, &SegmentedButton::clicked, this, [this](const QString& k) {
        // A price has cents, a weight grams: the usual decimals follow the choice.
        decimals_->setValue(k == PRICE ? 2 : 3);
        // Needed even though setValue can trigger the same redraw: when the decimals already had
        // the usual number, the spin box sends no signal.
        show_layout();
    });
    // The selection model exists only once setModel has been called, and another setModel would
    // replace it and lose this connection.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const int r = selected_row();
        // Losing the selection leaves the form as it is and only switches off the two buttons that
        // need a row.
        if (r >= 0) set_form(rules_[static_cast<std::size_t>(r)]);
        update_btn_->setEnabled(r >= 0);
        remove_btn_->setEnabled(r >= 0);
    });
    connect(add_btn_, &QPushButton::clicked, this, [this] { add_rule(); });
    connect(update_btn_, &QPushButton::clicked, this, [this] { update_rule(); });
    connect(remove_btn_, &QPushButton::clicked, this, [this] { remove_rule(); });
    connect(test_btn_, &QPushButton::clicked, this, [this] { try_code(); });
    connect(test_entry_, &QLineEdit::returnPressed, this, [this] { try_code(); });
    // Starts the form from a default rule and draws its description; load then fills the table
    // without touching the form.
    set_form(pr::ScaleRule{});
    load();
}

// Replaces rules_ with what the settings file holds now and redraws the table, which drops the
// selection.
void ScaleRulesTab::load() {
    rules_ = pr::scale_rules_from_json(context_.settings_file().load());
    show_rules();
}

void ScaleRulesTab::show_rules() {
    // Removes the rows only; clear() would take the header texts away as well.
    model_->removeRows(0, model_->rowCount());
    for (const pr::ScaleRule& r : rules_) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QString::fromStdString(r.prefix)) << new QStandardItem(QString::number(r.item_digits))
            << new QStandardItem(QString::number(r.value_digits)) << new QStandardItem(kind_text(r.kind))
            << new QStandardItem(QString::number(r.decimals)) << new QStandardItem(r.value_check_digit ? "Sí" : "No");
        for (QStandardItem* i : row) i->setTextAlignment(Qt::AlignCenter);
        // The model owns the items from here on.
        model_->appendRow(row);
    }
    // The rebuilt table has no selection. On the first fill no selection signal arrives, so the
    // buttons must be switched off here.
    update_btn_->setEnabled(false);
    remove_btn_->setEnabled(false);
}

// Copies the controls into a rule without judging it; callers pass it to scale_rule_problem,
// directly or through problem().
pr::ScaleRule ScaleRulesTab::form_rule() const {
    pr::ScaleRule r;
    r.prefix = prefix_->currentText().toStdString();
    r.item_digits = item_digits_->value();
    r.value_digits = value_digits_->value();
    r.kind = kind_->value() == PRICE ? pr::ScaleValue::Price : pr::ScaleValue::Weight;
    r.decimals = decimals_->value();
    r.value_check_digit = value_check_->isChecked();
    return r;
}

// Loads a rule into the controls. Their signals redraw the description for half-loaded mixtures on
// the way, so the last call draws it for the complete rule, and also when no control changed and
// no signal came.
void ScaleRulesTab::set_form(const pr::ScaleRule& r) {
    prefix_->setCurrentText(QString::fromStdString(r.prefix));
    item_digits_->setValue(r.item_digits);
    value_digits_->setValue(r.value_digits);
    kind_->set_value(r.kind == pr::ScaleValue::Price ? PRICE : WEIGHT);
    // Set after the kind, so the rule's own decimals stand and not the usual ones for a price or a
    // weight.
    decimals_->setValue(r.decimals);
    value_check_->setChecked(r.value_check_digit);
    show_layout();
}

// Shows either what makes the rule unusable or a picture of its label. It judges the form alone: a
// prefix already taken by another rule is only reported on saving, by problem().
void ScaleRulesTab::show_layout() {
    const pr::ScaleRule r = form_rule();
    const std::optional<std::string> p = pr::scale_rule_problem(r);
    layout_->setText(p ? QString::fromStdString(*p)
                       : "La etiqueta: " + layout_text(r) +
                             "  (A: artículo, " + (r.kind == pr::ScaleValue::Price ? "P: precio" : "W: peso") +
                             (r.value_check_digit ? ", K: control del valor" : "") + ", C: dígito de control)");
    Theme::set_role(layout_, "tone", p ? "danger" : "secondary");
}

// Gives -1 when nothing is selected; callers must test for it before indexing rules_.
int ScaleRulesTab::selected_row() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// An empty text means the rule can be saved. `except` is the row being changed, or -1 for a new
// rule: with prefixes 20 and 21, row 1 may keep 21 because its own entry is skipped, but changing
// it to 20 is refused.
QString ScaleRulesTab::problem(const pr::ScaleRule& rule, int except) const {
    if (const std::optional<std::string> p = pr::scale_rule_problem(rule)) return QString::fromStdString(*p);
    for (std::size_t i = 0; i < rules_.size(); ++i)
        if (static_cast<int>(i) != except && rules_[i].prefix == rule.prefix)
            return QString("Ya hay una regla para el prefijo %1.").arg(QString::fromStdString(rule.prefix));
    return {};
}

// The one way changes reach the settings. It returns false after an error box if saving throws,
// and then rules_ and the table still show the old list.
bool ScaleRulesTab::write(std::vector<pr::ScaleRule> rules, const QString& done) {
    try {
        context_.save_setting("balanza_reglas", pr::scale_rules_to_json(rules));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo guardar la configuración: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // Only after the save, so memory never runs ahead of the file. Listeners are told last, when
    // both already hold the new list.
    rules_ = std::move(rules);
    show_rules();
    settings_changes().notify("balanza_reglas");
    show_toast(this, done, "success");
    return true;
}

// The result tells the caller whether the rule was saved; a refused rule leaves the form as typed,
// ready to be corrected.
bool ScaleRulesTab::add_rule() {
    const pr::ScaleRule r = form_rule();
    if (const QString p = problem(r, -1); !p.isEmpty()) {
        dialogs().error(this, "Balanza", p);
        return false;
    }
    // Works on a copy so that a failed save leaves rules_ as it was.
    std::vector<pr::ScaleRule> next = rules_;
    next.push_back(r);
    return write(std::move(next), "Regla de balanza agregada");
}

bool ScaleRulesTab::update_rule() {
    const int row = selected_row();
    if (row < 0) {
        dialogs().warning(this, "Balanza", "Seleccione la regla que desea cambiar.");
        return false;
    }
    // Taken from the form before write, whose table rebuild drops the selection.
    const pr::ScaleRule r = form_rule();
    if (const QString p = problem(r, row); !p.isEmpty()) {
        dialogs().error(this, "Balanza", p);
        return false;
    }
    std::vector<pr::ScaleRule> next = rules_;
    // Replaces the rule in place, so it keeps its position in the list.
    next[static_cast<std::size_t>(row)] = r;
    return write(std::move(next), "Regla de balanza guardada");
}

bool ScaleRulesTab::remove_rule() {
    const int row = selected_row();
    if (row < 0) {
        dialogs().warning(this, "Balanza", "Seleccione la regla que desea eliminar.");
        return false;
    }
    // The question names the prefix of the saved rule, not the one in the form, which may have
    // been edited since the row was selected.
    if (!dialogs().ask_yes_no(this, "Balanza",
                              QString("¿Eliminar la regla del prefijo %1?")
                                  .arg(QString::fromStdString(rules_[static_cast<std::size_t>(row)].prefix))))
        return false;
    std::vector<pr::ScaleRule> next = rules_;
    next.erase(next.begin() + row);
    return write(std::move(next), "Regla de balanza eliminada");
}

// Reads the typed code with rules_, so a rule still being edited in the form has no effect until
// it is saved. The text is returned as well as shown.
QString ScaleRulesTab::try_code() {
    const std::string code = test_entry_->text().trimmed().toStdString();
    const pr::ScaleReading r = pr::read_scale_code(code, rules_);
    QString text;
    switch (r.status) {
        case pr::ScaleStatus::NotScale:
            text = "No es un código de balanza de estas reglas: la terminal lo busca como un código cualquiera.";
            break;
        case pr::ScaleStatus::BadCheckDigit: text = "Dígito de control errado: la etiqueta no se leyó bien."; break;
        case pr::ScaleStatus::BadValueCheck: text = "El dígito de control del valor no corresponde al valor."; break;
        // The decimals shown depend on the kind and not on the rule: a price of 7.5 appears as
        // $7.50 and a weight of 0.75 as 0.750 kg.
        case pr::ScaleStatus::Ok:
            text = QString("Artículo %1, %2")
                       .arg(QString::fromStdString(r.item_code),
                            r.kind == pr::ScaleValue::Price ? QString("precio $%1").arg(r.value, 0, 'f', 2)
                                                            : QString("peso %1 kg").arg(r.value, 0, 'f', 3));
            break;
    }
    test_result_->setText(text);
    return text;
}

}  // namespace vendara::ui
