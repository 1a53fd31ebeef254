/*
 * Edits the fiscal printer's settings: protocol, serial port, speed, tax rates and the machine
 * slot of the payment methods. load() fills the widgets from a settings object and form_settings()
 * reads them back, for both save() and test_connection(). Saving stores the settings through the
 * context and then hands them to the database object. Testing talks to the printer on a separate
 * thread, with the values on screen, and returns its outcome through post_. The combos in the
 * payment table write into the slots_ model, which is where form_settings() looks.
 */
#include "modules/config/fiscal_tab.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <thread>

#include "app_context.h"
#include "database_manager.h"
#include "modules/config/config_widgets.h"
#include "shell/shell_services.h"
#include "support/gui_post.h"
#include "support/text.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {

QFrame* card(QWidget* parent) {
    auto* c = new QFrame(parent);
    Theme::apply_card_style(c);
    return c;
}

// The index ties three things together: this name, the box in rates_ and the entry in rate_bp.
// Reordering one means reordering all.
constexpr const char* CATEGORY_NAMES[4] = {"Exento (E)", "General (G)", "Reducida (R)", "Adicional (A)"};

// The number shown is the machine's own slot number, counted from 1; whether it is a foreign
// currency slot depends on the model's caps.
QString slot_label(const fiscal::ModelCaps& caps, int slot) {
    if (fiscal::is_foreign_slot(caps, slot)) return QString("%1 · Divisa (IGTF)").arg(slot);
    return QString("%1 · Bolívares").arg(slot);
}

}  // namespace

// post_ is shared because a connection test running on its own thread holds a copy that may
// outlast the tab.
FiscalTab::FiscalTab(QWidget* parent, ShellServices& shell)
    : QWidget(parent), shell_(shell), post_(std::make_shared<GuiPost>(this)) {
    QVBoxLayout* v = scrolling_page(this, 30, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(6);

    v->addWidget(config_label("Impresora Fiscal", 18, true, "primary", in));
    auto* intro = config_label("Cada venta se guarda primero y su factura fiscal se imprime después; si la impresora "
                               "falla, la factura espera y se reintenta sin imprimirse dos veces.",
                               12, false, "muted", in);
    intro->setWordWrap(true);
    v->addWidget(intro);

    // 1. The machine and its line.
    auto* c1 = card(in);
    auto* g = new QGridLayout(c1);
    g->setContentsMargins(20, 15, 20, 15);
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(8);
    g->addWidget(config_label("Protocolo:", 12, true, "text", c1), 0, 0);
    protocol_ = new QComboBox(c1);
    protocol_->setObjectName("fiscalProtocol");
    // The second argument is the stored name: load() finds the item by protocol_name() and
    // form_settings() passes it to parse_protocol(), so these strings must match what both use.
    protocol_->addItem("Ninguna (documento no fiscal)", "none");
    protocol_->addItem("HKA (The Factory HKA)", "hka");
    protocol_->addItem("PnP (Desarrollos PnP)", "pnp");
    protocol_->setMinimumWidth(320);
    protocol_->setFixedHeight(Theme::INPUT_HEIGHT);
    g->addWidget(protocol_, 0, 1);
    g->addWidget(config_label("Puerto:", 12, true, "text", c1), 1, 0);
    port_ = new QComboBox(c1);
    port_->setObjectName("fiscalPort");
    // Editable, so a port that is not in the detected list can be typed in.
    port_->setEditable(true);
    port_->setMinimumWidth(320);
    port_->setFixedHeight(Theme::INPUT_HEIGHT);
    for (const auto& p : fiscal::list_serial_ports()) port_->addItem(qs(p));
    g->addWidget(port_, 1, 1);
    g->addWidget(config_label("Velocidad (baudios):", 12, true, "text", c1), 2, 0);
    baud_ = new QComboBox(c1);
    baud_->setObjectName("fiscalBaud");
    // The speed travels as the item's data, an int, so the text can change without affecting what
    // is saved.
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) baud_->addItem(QString::number(b), b);
    baud_->setFixedHeight(Theme::INPUT_HEIGHT);
    g->addWidget(baud_, 2, 1, Qt::AlignLeft);
    auto* line_note = config_label("HKA: paridad par; PnP: sin paridad. 8 bits de datos y 1 de parada.", 11, false,
                                   "muted", c1);
    g->addWidget(line_note, 3, 1);
    g->setColumnStretch(2, 1);
    v->addWidget(c1);
    v->addSpacing(14);

    // 2. Tax categories to machine rates.
    v->addWidget(config_label("Tasas de IVA en la máquina", 15, true, "primary", in));
    auto* c2 = card(in);
    auto* g2 = new QGridLayout(c2);
    g2->setContentsMargins(20, 15, 20, 15);
    g2->setHorizontalSpacing(14);
    // Label and box take two columns per category: i = 2 puts its label in column 4 and its box in
    // column 5. Column 8, after the last pair, takes the spare width.
    for (int i = 0; i < 4; ++i) {
        g2->addWidget(config_label(CATEGORY_NAMES[i], 12, true, "text", c2), 0, i * 2);
        rates_[i] = new QDoubleSpinBox(c2);
        rates_[i]->setObjectName(QString("fiscalRate%1").arg(i));
        rates_[i]->setRange(0, 99.99);
        rates_[i]->setDecimals(2);
        rates_[i]->setSuffix(" %");
        rates_[i]->setFixedHeight(Theme::INPUT_HEIGHT);
        rates_[i]->setMinimumWidth(100);
        g2->addWidget(rates_[i], 0, i * 2 + 1);
    }
    rates_[0]->setEnabled(false);  // exento is always 0 %
    g2->setColumnStretch(8, 1);
    v->addWidget(c2);
    v->addSpacing(14);

    // 3. Payment methods to machine slots.
    v->addWidget(config_label("Medios de pago en la máquina", 15, true, "primary", in));
    auto* slots_note = config_label("Los métodos en dólares van a los medios de divisas, donde la máquina calcula el IGTF.",
                                    12, false, "muted", in);
    slots_note->setWordWrap(true);
    v->addWidget(slots_note);
    slots_ = new QStandardItemModel(0, 3, this);
    slots_->setHorizontalHeaderLabels({"Método de pago", "Moneda", "Medio en la máquina"});
    slots_view_ = new QTableView(in);
    slots_view_->setObjectName("fiscalSlots");
    slots_view_->setModel(slots_);
    slots_view_->verticalHeader()->hide();
    slots_view_->horizontalHeader()->setStretchLastSection(true);
    slots_view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // load() sets the table's height to fit its rows, so it needs no bar of its own.
    slots_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    slots_view_->setSelectionMode(QAbstractItemView::NoSelection);
    v->addWidget(slots_view_);
    v->addSpacing(14);

    // 4. Actions and the outcome of the last test.
    auto* actions = new QHBoxLayout();
    test_btn_ = config_button(" Probar conexión", "printer", "secondary", 12, 40, in);
    test_btn_->setObjectName("fiscalTest");
    save_btn_ = config_button(" Guardar", "save", "primary", 12, 40, in);
    save_btn_->setObjectName("fiscalSave");
    actions->addWidget(test_btn_);
    actions->addWidget(save_btn_);
    actions->addStretch(1);
    v->addLayout(actions);
    state_ = config_label(QString(), 12, false, "secondary", in);
    state_->setObjectName("fiscalState");
    state_->setWordWrap(true);
    v->addWidget(state_);
    v->addStretch(1);

    // Loading comes before the connections, so filling the protocol box does not trigger
    // refresh_enabled() half way; load() calls it at its end.
    load(shell_.db().fiscal_settings());
    connect(protocol_, &QComboBox::currentIndexChanged, this, [this] { refresh_enabled(); });
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });
    connect(test_btn_, &QPushButton::clicked, this, [this] { test_connection(); });
}

// A test may still be running, and its callback holds a raw pointer to this tab. post_ is detached
// here, before the members that callback would touch are gone.
FiscalTab::~FiscalTab() { post_->detach(); }

void FiscalTab::load(const fiscal::FiscalSettings& s) {
    // findData() returns -1 for a value that is not listed; max() turns that into the first item,
    // here "none".
    protocol_->setCurrentIndex(std::max(0, protocol_->findData(qs(fiscal::protocol_name(s.protocol)))));
    if (!s.port.empty()) {
        // A saved port that is not detected now, such as an unplugged adapter, is added so that it
        // stays selectable.
        if (port_->findText(qs(s.port)) < 0) port_->addItem(qs(s.port));
        port_->setCurrentText(qs(s.port));
    }
    // A speed outside the list falls back to the first item, 1200.
    baud_->setCurrentIndex(std::max(0, baud_->findData(s.baud)));
    // Rates are stored in hundredths of a percent: 1600 shows as 16.00 %.
    for (int i = 0; i < 4; ++i) rates_[i]->setValue(s.rates.rate_bp[static_cast<size_t>(i)] / 100.0);

    slots_->removeRows(0, slots_->rowCount());
    std::vector<MetodoPago> methods;
    // A failed read leaves the table empty and puts the reason in state_; the rest of the page
    // still loads.
    try {
        methods = shell_.db().get_metodos_pago(true);
    } catch (const std::exception& e) {
        state_->setText("No se pudieron leer los métodos de pago: " + qs(e.what()));
    }
    fiscal::FiscalSettings shown = s;
    // With no printer chosen, the table borrows the HKA slots so that it has something to show.
    // Just this copy changes; the protocol box keeps "none".
    if (shown.protocol == fiscal::Protocol::None) shown.protocol = fiscal::Protocol::Hka;
    const fiscal::ModelCaps caps = shown.caps();
    for (const auto& m : methods) {
        const bool dollars = m.moneda == "USD";
        auto* name = new QStandardItem(qs(m.metodo_pago_nombre));
        name->setEditable(false);
        auto* cur = new QStandardItem(dollars ? "Dólares" : "Bolívares");
        cur->setEditable(false);
        const int slot = shown.slot_for(m.metodo_pago_nombre, dollars);
        auto* slot_item = new QStandardItem(slot_label(caps, slot));
        // The number goes in UserRole and the label is for display; form_settings() reads the
        // number.
        slot_item->setData(slot, Qt::UserRole);
        slot_item->setEditable(false);
        slots_->appendRow({name, cur, slot_item});
        // A combo per row: the slots the machine has.
        auto* box = new QComboBox(slots_view_);
        for (int k = 1; k <= caps.payment_slots; ++k) box->addItem(slot_label(caps, k), k);
        // Set before connecting, so the initial choice does not run the handler; the model item
        // already holds the slot.
        box->setCurrentIndex(std::max(0, box->findData(slot)));
        const int row = slots_->rowCount() - 1;
        // The combo lies over the cell, so its choice is copied into the model item beneath. The
        // captured row stays right because rows are removed together and rebuilt, not moved.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, row] {
            if (auto* it = slots_->item(row, 2)) {
                it->setData(box->currentData(), Qt::UserRole);
                it->setText(box->currentText());
            }
        });
        slots_view_->setIndexWidget(slots_->index(row, 2), box);
    }
    slots_view_->resizeRowsToContents();
    // The whole list shows inside the page, which scrolls; no second scroll bar inside it.
    int h = slots_view_->horizontalHeader()->sizeHint().height() + 2 * slots_view_->frameWidth();
    // Row heights must be final by now, hence the resize above. With a 30 px header, a 1 px frame
    // and two rows of 30, h is 30 + 2 + 60 = 92; an empty table would give 32 and is raised to 80.
    for (int r = 0; r < slots_->rowCount(); ++r) h += slots_view_->rowHeight(r);
    slots_view_->setFixedHeight(std::max(h, 80));
    refresh_enabled();
}

// Turns the printer's controls on or off with the protocol. The protocol box and the save button
// are left alone, so that "none" can be chosen, saved and undone.
void FiscalTab::refresh_enabled() {
    const bool on = protocol_->currentData().toString() != "none";
    for (QWidget* w : {static_cast<QWidget*>(port_), static_cast<QWidget*>(baud_), static_cast<QWidget*>(slots_view_),
                       static_cast<QWidget*>(test_btn_)})
        w->setEnabled(on);
    // Starts at 1 because the exempt rate stays disabled whatever the protocol.
    for (int i = 1; i < 4; ++i) rates_[i]->setEnabled(on);
}

fiscal::FiscalSettings FiscalTab::form_settings() const {
    // Starting from the settings in force keeps the fields this form does not show.
    fiscal::FiscalSettings s = shell_.db().fiscal_settings();
    s.protocol = fiscal::parse_protocol(protocol_->currentData().toString().toStdString()).value_or(fiscal::Protocol::None);
    s.port = port_->currentText().trimmed().toStdString();
    s.baud = baud_->currentData().toInt();
    // Rounded, not truncated: 0.29 * 100 comes out just under 29 in floating point, and a plain
    // cast would store 28.
    for (int i = 0; i < 4; ++i) s.rates.rate_bp[static_cast<size_t>(i)] = static_cast<int>(std::lround(rates_[i]->value() * 100));
    // The map is rebuilt from the table, so methods no longer listed drop out. It is keyed by the
    // method's name, which must match the name load() put in column 0.
    s.method_slots.clear();
    for (int r = 0; r < slots_->rowCount(); ++r)
        s.method_slots[slots_->item(r, 0)->text().toStdString()] = slots_->item(r, 2)->data(Qt::UserRole).toInt();
    return s;
}

void FiscalTab::save() {
    fiscal::FiscalSettings s = form_settings();
    // A port is required just when a protocol is chosen; "none" can be saved without one.
    if (s.protocol != fiscal::Protocol::None && s.port.empty()) {
        dialogs().warning(this, "Impresora Fiscal", "Indique el puerto de la impresora fiscal.");
        return;
    }
    try {
        // Stored first, applied after: if this throws, the database object keeps its earlier
        // settings and the two do not drift apart.
        shell_.context().save_setting("fiscal", fiscal::fiscal_settings_to_json(s));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo guardar la configuración fiscal: %1").arg(e.what()));
        return;
    }
    shell_.db().set_fiscal_settings(s);
    state_->setText(s.enabled() ? "Configuración guardada. Las próximas ventas se imprimirán en la impresora fiscal."
                                : "Configuración guardada. Los tickets dirán «Documento no fiscal».");
    dialogs().info(this, "Impresora Fiscal", "Configuración fiscal guardada.");
}

void FiscalTab::test_connection() {
    // Uses the values on screen, saved or not, so a port can be tried before it is kept.
    const fiscal::FiscalSettings s = form_settings();
    if (!s.enabled()) {
        dialogs().warning(this, "Impresora Fiscal", "Elija el protocolo y el puerto de la impresora fiscal.");
        return;
    }
    // Disabled until the callback below runs, so that a second click does not open the same port
    // during a test.
    test_btn_->setEnabled(false);
    state_->setText("Probando conexión…");
    auto post = post_;
    // Serial input and output can block, so it runs off the GUI thread. The settings are copied
    // into the lambda, and self is used just inside the posted callback, because widgets may be
    // touched only from the GUI thread.
    std::thread([s, post, self = this] {
        QString text;
        bool ok = false;
        try {
            auto line = fiscal::open_serial(s.serial());
            // The driver works on the open line, so the line is declared first: locals are
            // destroyed in reverse order and the driver goes before it.
            auto driver = fiscal::make_driver(s, *line);
            fiscal::FiscalInfo info;
            auto r = driver->read_info(info);
            ok = r.ok;
            text = ok ? QString("Conexión correcta. Serial %1, RIF %2, última factura %3, reportes Z %4.")
                            .arg(qs(info.serial), qs(info.rif))
                            .arg(info.last_invoice)
                            .arg(info.z_counter)
                      : qs(r.message());
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would end the whole program, so it becomes
            // the text of the error dialog, with ok still false.
            text = qs(e.what());
        }
        // ok and text are copied, since the thread's locals may be gone when this runs.
        post->post([self, ok, text] {
            self->test_btn_->setEnabled(true);
            self->state_->setText(text);
            if (ok) dialogs().info(self, "Probar conexión", text);
            else dialogs().error(self, "Probar conexión", text);
        });
    }).detach();
}

}  // namespace vendara::ui
