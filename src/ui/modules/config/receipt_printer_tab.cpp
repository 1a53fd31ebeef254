/*
 * Edits how sales tickets are printed, with the kitchen printer's box beneath, and keeps both in
 * the settings file. load() turns the stored settings into widget states and form_settings() does
 * the reverse; save() and print_test() both start from form_settings(), so the test prints with
 * what is on screen, saved or not. The printer's address is stored as one URI but edited as a
 * connection kind, a text and a baud rate. The test runs on a detached thread that reports back
 * through post_, which the destructor detaches.
 */
#include "modules/config/receipt_printer_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <thread>

#include "app_context.h"
#include "database_manager.h"
#include "modules/config/config_widgets.h"
#include "modules/config/kitchen_printer_box.h"
#include "printing/table_tickets.h"
#include "support/settings_changes.h"
#include "printing/receipt_printer.h"
#include "support/document_watch.h"
#include "support/gui_post.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/dialogs.h"
#include "widgets/segmented_button.h"
#include "widgets/switch.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace pr = vendara::printing;

namespace {

// These texts are labels and values at once: refresh_enabled() and form_settings() compare against
// them literally, and load() picks them by position. Changing one here means changing it there.
const QStringList MODES = {"Ninguna", "Guardar PDF", "ESC/POS"};
const QStringList WIDTHS = {"58 mm", "80 mm"};

// The numbers are positions in the connection list, and the same positions index KINDS, the hints
// and the placeholders; a new connection goes into all of them in the same order.
enum Connection { Network = 0, UsbDevice = 1, Serial = 2, Cups = 3 };
// The connection list's kinds, in its order.
const pr::ConnectionKind KINDS[] = {pr::ConnectionKind::Tcp, pr::ConnectionKind::File, pr::ConnectionKind::Serial,
                                    pr::ConnectionKind::Cups};
// Answers -1 for a kind the list does not have; load() turns that into the first entry with
// std::max.
int kind_index(pr::ConnectionKind k) {
    for (int i = 0; i < 4; ++i)
        if (KINDS[i] == k) return i;
    return -1;
}

// The switch carries no text because its line already shows the caption; the accessible name gives
// screen readers what the eye gets from the line.
Switch* make_switch(const QString& name, QWidget* parent) {
    auto* s = new Switch(QString(), parent);
    s->setCheckable(true);
    s->set_progress_color(QColor(Theme::SUCCESS));
    s->setAccessibleName(name);
    return s;
}

}  // namespace

ReceiptPrinterTab::ReceiptPrinterTab(QWidget* parent, DatabaseManager& db, AppContext& context)
    : QWidget(parent), db_(db), context_(context), post_(std::make_shared<GuiPost>(this)) {
    QVBoxLayout* v = scrolling_page(this, 30, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(10);

    v->addWidget(config_label("Ticket de venta", 16, true, "muted", in));
    QHBoxLayout* row = nullptr;
    // setting_line hands back the frame and, through the pointer, the layout to put the control
    // in. row is overwritten by each call, so a control has to be added before the next line is
    // made.
    QFrame* line = setting_line("Al cobrar", in, &row);
    mode_ = new SegmentedButton(MODES, line);
    mode_->setFixedWidth(390);
    row->addWidget(mode_);
    v->addWidget(line);
    auto* mode_note = config_label("«Guardar PDF» deja el ticket como archivo en la carpeta de documentos, para negocios "
                                   "sin impresora.",
                                   11, false, "secondary", in);
    mode_note->setWordWrap(true);
    v->addWidget(mode_note);
    v->addSpacing(12);

    // Everything that only matters to a thermal printer goes in this one widget, so
    // refresh_enabled() can switch it with a single call. The kitchen box is outside it and is not
    // affected by the ticket mode.
    printer_box_ = new QWidget(in);
    auto* pv = new QVBoxLayout(printer_box_);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(10);
    pv->addWidget(config_label("Impresora térmica (ESC/POS)", 16, true, "muted", printer_box_));

    line = setting_line("Conexión", printer_box_, &row);
    connection_ = new QComboBox(line);
    connection_->addItems({"Red (TCP, puerto 9100)", "USB (/dev/usb/lp0)", "Puerto serie", "Cola CUPS (raw)"});
    connection_->setMinimumWidth(230);
    row->addWidget(connection_);
    address_ = config_entry(260, line);
    address_->setObjectName("printerAddress");
    row->addWidget(address_);
    baud_ = new QComboBox(line);
    // The rate is kept as text in the item data; load() has to search for it as a string and
    // form_settings() converts it back to a number.
    for (const char* b : {"9600", "19200", "38400", "57600", "115200"}) baud_->addItem(QString("%1 baudios").arg(b), QString(b));
    row->addWidget(baud_);
    pv->addWidget(line);
    address_hint_ = config_label(QString(), 11, false, "secondary", printer_box_);
    pv->addWidget(address_hint_);

    line = setting_line("Ancho del papel", printer_box_, &row);
    width_ = new SegmentedButton(WIDTHS, line);
    width_->setFixedWidth(220);
    row->addWidget(width_);
    pv->addWidget(line);

    line = setting_line("Tabla de caracteres", printer_box_, &row);
    code_page_ = new QComboBox(line);
    for (pr::CodePage cp : {pr::CodePage::PC858, pr::CodePage::PC850, pr::CodePage::WPC1252})
        code_page_->addItem(QString::fromStdString(pr::code_page_label(cp)), QString::fromStdString(pr::code_page_name(cp)));
    code_page_->setMinimumWidth(220);
    row->addWidget(code_page_);
    pv->addWidget(line);

    line = setting_line("Copias por venta", printer_box_, &row);
    copies_ = new QSpinBox(line);
    // The spin box also clamps what load() sets: a stored 9 would show, and be saved again, as 5.
    copies_->setRange(1, 5);
    copies_->setMinimumWidth(90);
    row->addWidget(copies_);
    pv->addWidget(line);

    line = setting_line("Abrir la gaveta al cobrar en efectivo", printer_box_, &row);
    drawer_ = make_switch("Abrir la gaveta al cobrar en efectivo", line);
    row->addWidget(drawer_);
    pv->addWidget(line);

    line = setting_line("Código QR de la venta en el ticket", printer_box_, &row);
    qr_ = make_switch("Código QR de la venta", line);
    row->addWidget(qr_);
    pv->addWidget(line);
    v->addWidget(printer_box_);
    v->addSpacing(12);
    kitchen_ = new KitchenPrinterBox(in);
    v->addWidget(kitchen_);

    v->addSpacing(12);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    save_btn_ = config_button(" Guardar", "save", "primary", 13, 42, in);
    test_btn_ = config_button(" Imprimir prueba", "printer", "secondary", 13, 42, in);
    buttons->addWidget(save_btn_);
    buttons->addWidget(test_btn_);
    buttons->addStretch(1);
    v->addLayout(buttons);
    status_ = config_label(QString(), 12, false, "secondary", in);
    status_->setWordWrap(true);
    v->addWidget(status_);
    v->addStretch(1);

    connect(mode_, &SegmentedButton::clicked, this, [this](const QString&) { refresh_enabled(); });
    // An address belongs to its kind of connection, an IP being no use as a device path, so a
    // change made by the user empties the field. The connect comes after addItems, whose own index
    // change would otherwise run this.
    connect(connection_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        address_->clear();
        show_address_hint();
    });
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });
    connect(test_btn_, &QPushButton::clicked, this, [this] { print_test(); });
    // Last, because load() fills widgets created all through the constructor.
    load();
}

// A test may still be waiting for the printer when the tab goes. Its thread holds its own share of
// the GuiPost, so that object outlives the tab and must be told that its target is gone.
ReceiptPrinterTab::~ReceiptPrinterTab() { post_->detach(); }

void ReceiptPrinterTab::show_address_hint() {
    static const char* hints[] = {"Dirección IP o nombre de la impresora, con el puerto si no es 9100: 192.168.1.50:9100",
                                  "Archivo del dispositivo: /dev/usb/lp0",
                                  "Puerto serie: /dev/ttyUSB0 o /dev/ttyS0",
                                  "Nombre de la cola de CUPS configurada como «raw»"};
    static const char* placeholders[] = {"192.168.1.50:9100", "/dev/usb/lp0", "/dev/ttyUSB0", "TM-T20"};
    // currentIndex() is -1 when nothing is selected, which would read before the arrays.
    const int c = std::max(0, connection_->currentIndex());
    address_hint_->setText(QString::fromUtf8(hints[c]));
    address_->setPlaceholderText(placeholders[c]);
    // Only a serial port has a speed to choose; for the rest the box is hidden but keeps its
    // value.
    baud_->setVisible(c == Serial);
}

void ReceiptPrinterTab::refresh_enabled() {
    const bool escpos = mode_->value() == "ESC/POS";
    // Disabling keeps the values: with "Guardar PDF" chosen, save() still writes the printer's
    // address, paper and copies, so they are there on returning to ESC/POS.
    printer_box_->setEnabled(escpos);
    test_btn_->setEnabled(escpos);
}

void ReceiptPrinterTab::load() {
    const pr::ReceiptPrinterSettings s = pr::receipt_printer_settings_from_json(context_.settings_file().load());
    // Positions in MODES: None is 0, Pdf is 1, and what remains, ESC/POS, is 2.
    mode_->set_value(MODES[s.mode == pr::ReceiptMode::None ? 0 : s.mode == pr::ReceiptMode::Pdf ? 1 : 2]);
    const pr::ParsedAddress a = pr::parse_printer_uri(s.uri);
    // Holds back the signal until the end of the function, so setting the index does not run the
    // handler that clears the address. That is why show_address_hint() is called by hand further
    // down.
    QSignalBlocker block(connection_);
    if (a.address) {
        connection_->setCurrentIndex(std::max(0, kind_index(a.address->kind)));
        address_->setText(QString::fromStdString(pr::printer_field_text(*a.address)));
        // A stored 19200 is found at index 1; a rate that is not in the list gives -1 and falls to
        // the first, 9600.
        if (a.address->kind == pr::ConnectionKind::Serial)
            baud_->setCurrentIndex(std::max(0, baud_->findData(QString::number(a.address->baud))));
    } else {
        // A URI that cannot be parsed leaves the form on the network connection with an empty
        // address.
        connection_->setCurrentIndex(Network);
        address_->clear();
    }
    show_address_hint();
    // A width other than 58 shows as 80 mm, and form_settings() reads it back by the same rule.
    width_->set_value(s.paper_mm == 58 ? "58 mm" : "80 mm");
    code_page_->setCurrentIndex(std::max(0, code_page_->findData(QString::fromStdString(pr::code_page_name(s.code_page)))));
    copies_->setValue(s.copies);
    drawer_->setChecked(s.open_drawer_on_cash);
    qr_->setChecked(s.qr);
    kitchen_->set_settings(pr::kitchen_printer_settings_from_json(context_.settings_file().load()));
    refresh_enabled();
}

// Builds the settings from the widgets and, if error is given, checks them. It returns the
// settings even when the check fails, so the caller must look at error before using them.
pr::ReceiptPrinterSettings ReceiptPrinterTab::form_settings(std::string* error) const {
    pr::ReceiptPrinterSettings s;
    const QString m = mode_->value();
    s.mode = m == "Ninguna" ? pr::ReceiptMode::None : m == "ESC/POS" ? pr::ReceiptMode::EscPos : pr::ReceiptMode::Pdf;
    const std::string addr = address_->text().trimmed().toStdString();
    s.uri = pr::printer_uri_from_field(KINDS[std::max(0, connection_->currentIndex())], addr,
                                       baud_->currentData().toString().toInt());
    s.paper_mm = width_->value() == "58 mm" ? 58 : 80;
    s.code_page = pr::code_page_from_name(code_page_->currentData().toString().toStdString()).value_or(pr::CodePage::PC858);
    s.copies = copies_->value();
    s.open_drawer_on_cash = drawer_->isChecked();
    s.qr = qr_->isChecked();
    if (error) {
        error->clear();
        // The address is checked only for ESC/POS; a business that prints nothing or saves PDFs
        // can leave it empty.
        if (s.mode == pr::ReceiptMode::EscPos) {
            if (addr.empty()) *error = "Escriba la dirección de la impresora.";
            else if (const pr::ParsedAddress p = pr::parse_printer_uri(s.uri); !p.address) *error = p.error;
        }
    }
    return s;
}

void ReceiptPrinterTab::save() {
    std::string error;
    const pr::ReceiptPrinterSettings s = form_settings(&error);
    if (!error.empty()) {
        dialogs().error(this, "Impresora de Tickets", QString::fromStdString(error));
        return;
    }
    // Both forms are checked before anything is written: an error in the kitchen's box also stops
    // the ticket settings from being saved.
    const pr::KitchenPrinterSettings kitchen = kitchen_->settings(&error);
    if (!error.empty()) {
        dialogs().error(this, "Impresora de Tickets", QString::fromStdString(error));
        return;
    }
    try {
        // Both sections in one write: the file never holds one printer without the other.
        nlohmann::json all = context_.settings_file().load();
        // Assigning by key to a JSON array or plain value throws, so content that is not an object
        // is replaced by an empty one.
        if (!all.is_object()) all = nlohmann::json::object();
        all["impresora_tickets"] = pr::receipt_printer_settings_to_json(s);
        all["impresora_cocina"] = pr::kitchen_printer_settings_to_json(kitchen);
        context_.save_settings(all);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo guardar la configuración: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // The open terminal shows or takes away "Abrir gaveta" now, not at its next opening.
    settings_changes().notify("impresora_tickets");
    status_->setText(s.mode == pr::ReceiptMode::EscPos ? "Guardado. La terminal imprime en esta impresora desde la próxima venta."
                                                       : "Guardado.");
    show_toast(this, "Configuración de la impresora guardada", "success");
}

void ReceiptPrinterTab::print_test() {
    std::string error;
    const pr::ReceiptPrinterSettings s = form_settings(&error);
    if (!error.empty()) {
        dialogs().error(this, "Impresora de Tickets", QString::fromStdString(error));
        return;
    }
    // Read here, on the window's thread, so the test thread works on a copy and does not touch the
    // database. Without a stored configuration the page prints with default values.
    const BusinessConfig business = document_business_config(db_).value_or(BusinessConfig{});
    // Stays disabled until the answer comes, so a second click cannot start another test on the
    // same printer.
    test_btn_->setEnabled(false);
    status_->setText(QString::fromStdString("Enviando la prueba a " + s.uri + "…"));
    // A copy of the shared pointer for the thread, which must not reach for post_ through a tab
    // that may be gone.
    auto post = post_;
    try {
        // The printer may take seconds to answer: the page goes from a thread of its own.
        std::thread([this, post, s, business] {
            const Result r = pr::print_test_page(s, business, vendara::clock().now());
            // Widgets may be touched only on the window's thread, so the result is handed over as
            // a call and the thread itself leaves them alone.
            post->post([this, r] {
                test_btn_->setEnabled(true);
                const QString text = r.ok ? "Prueba enviada: revise que se lean bien la «ñ» y los acentos."
                                          : QString::fromStdString(r.message);
                status_->setText(text);
                show_toast(this, r.ok ? "Prueba de impresión enviada" : text, r.ok ? "success" : "danger");
                emit test_finished(r.ok, text);
            });
        }).detach();
    } catch (const std::system_error&) {
        test_btn_->setEnabled(true);
        dialogs().error(this, "Error", "No se pudo iniciar la prueba de impresión.");
    }
}

}  // namespace vendara::ui
