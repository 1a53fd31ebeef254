/*
 * Builds the form that says where kitchen tickets print and converts it to and from
 * KitchenPrinterSettings. set_settings() fills the widgets from a settings value and settings()
 * reads them back; in between, the destination choice shows or hides the panel with the details of
 * the separate printer. The position in the connection list also picks the hint, the placeholder
 * and the connection kind, so those tables share one order. Nothing is stored here: the caller
 * gets a value and decides what to do with it.
 */
#include "modules/config/kitchen_printer_box.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "modules/config/config_widgets.h"
#include "printing/table_tickets.h"
#include "theme/theme.h"
#include "widgets/segmented_button.h"

namespace vendara::ui {

namespace pr = vendara::printing;

namespace {

// These two captions are also the values that refresh_enabled() and settings() compare against, so
// the buttons have to be built from these constants.
const QString TILL = "La de tickets";
const QString OWN = "Una propia";
// Positions in the connection list. They must keep the order of addItems() in the constructor, of
// both text tables in show_hint() and of the kinds table in settings().
enum Connection { Network = 0, UsbDevice = 1, Cups = 2 };

}  // namespace

KitchenPrinterBox::KitchenPrinterBox(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(config_label("Comandas de cocina", 16, true, "muted", this));
    // setting_line() hands the layout of the new line back through `row`; both variables are
    // reused for the next line, so a line is filled before another is asked for.
    QHBoxLayout* row = nullptr;
    QFrame* line = setting_line("Impresora de cocina", this, &row);
    destination_ = new SegmentedButton({TILL, OWN}, line);
    destination_->setFixedWidth(300);
    row->addWidget(destination_);
    v->addWidget(line);
    auto* note = config_label("La precuenta sale por donde sale el ticket de venta; la comanda puede ir a una "
                              "impresora de la cocina.",
                              11, false, "secondary", this);
    note->setWordWrap(true);
    v->addWidget(note);

    own_ = new QWidget(this);
    auto* ov = new QVBoxLayout(own_);
    ov->setContentsMargins(0, 0, 0, 0);
    ov->setSpacing(10);
    line = setting_line("Conexión de la cocina", own_, &row);
    connection_ = new QComboBox(line);
    connection_->addItems({"Red (TCP, puerto 9100)", "USB (/dev/usb/lp1)", "Cola CUPS (raw)"});
    connection_->setMinimumWidth(230);
    row->addWidget(connection_);
    address_ = config_entry(260, line);
    address_->setObjectName("kitchenPrinterAddress");
    row->addWidget(address_);
    ov->addWidget(line);
    hint_ = config_label(QString(), 11, false, "secondary", own_);
    ov->addWidget(hint_);
    line = setting_line("Ancho y tabla de la cocina", own_, &row);
    width_ = new SegmentedButton({"58 mm", "80 mm"}, line);
    width_->setFixedWidth(220);
    row->addWidget(width_);
    code_page_ = new QComboBox(line);
    // The label is what the operator reads, the name stored as item data is what set_settings()
    // and settings() look up, so a label can change without affecting the stored value.
    for (pr::CodePage cp : {pr::CodePage::PC858, pr::CodePage::PC850, pr::CodePage::WPC1252})
        code_page_->addItem(QString::fromStdString(pr::code_page_label(cp)), QString::fromStdString(pr::code_page_name(cp)));
    code_page_->setMinimumWidth(180);
    row->addWidget(code_page_);
    ov->addWidget(line);
    v->addWidget(own_);

    connect(destination_, &SegmentedButton::clicked, this, [this](const QString&) { refresh_enabled(); });
    // An IP address, a device path and a queue name do not stand in for each other, so a change of
    // connection drops what was typed.
    connect(connection_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        address_->clear();
        show_hint();
    });
    // Comes last because it writes to every widget built above; it also sets the first hint and
    // the visibility of the panel.
    set_settings(pr::KitchenPrinterSettings{});
}

void KitchenPrinterBox::show_hint() {
    static const char* hints[] = {"Dirección IP de la impresora de la cocina: 192.168.1.60 (o 192.168.1.60:9100)",
                                  "Archivo del dispositivo: /dev/usb/lp1",
                                  "Nombre de la cola de CUPS configurada como «raw»"};
    static const char* placeholders[] = {"192.168.1.60:9100", "/dev/usb/lp1", "Cocina"};
    // A combo box without a selection reports -1, which would read before the tables; it is taken
    // as 0, the network entry.
    const int c = std::max(0, connection_->currentIndex());
    hint_->setText(QString::fromUtf8(hints[c]));
    address_->setPlaceholderText(placeholders[c]);
}

// The panel is only hidden, not emptied: going to the till's printer and back keeps the address
// that was typed.
void KitchenPrinterBox::refresh_enabled() { own_->setVisible(destination_->value() == OWN); }

void KitchenPrinterBox::set_settings(const pr::KitchenPrinterSettings& s) {
    destination_->set_value(s.destino == pr::KitchenDestination::OwnPrinter ? OWN : TILL);
    // Without the blocker, choosing the connection below would run the handler that clears the
    // address. It lasts until the end of the method, so show_hint() has to be called by hand.
    QSignalBlocker block(connection_);
    // Starting from an empty network entry keeps the previous address from staying in the form
    // when the new URI does not parse.
    connection_->setCurrentIndex(Network);
    address_->clear();
    if (const pr::ParsedAddress a = pr::parse_printer_uri(s.uri); a.address) {
        // A serial port sits under the device file's choice: the kitchen list has no serial one.
        const pr::ConnectionKind k = a.address->kind;
        connection_->setCurrentIndex(k == pr::ConnectionKind::Cups ? Cups : k == pr::ConnectionKind::Tcp ? Network : UsbDevice);
        address_->setText(QString::fromStdString(pr::printer_field_text(*a.address)));
    }
    show_hint();
    // A width other than 58 shows as 80 mm.
    width_->set_value(s.paper_mm == 58 ? "58 mm" : "80 mm");
    // findData() gives -1 for a code page that is not in the list, and the first entry, PC858, is
    // selected then.
    code_page_->setCurrentIndex(std::max(0, code_page_->findData(QString::fromStdString(pr::code_page_name(s.code_page)))));
    refresh_enabled();
}

// Fills the whole value even when the form is not usable, so a caller that means to store it must
// pass `error` and find it empty first.
pr::KitchenPrinterSettings KitchenPrinterBox::settings(std::string* error) const {
    pr::KitchenPrinterSettings s;
    s.destino = destination_->value() == OWN ? pr::KitchenDestination::OwnPrinter : pr::KitchenDestination::TillPrinter;
    const std::string addr = address_->text().trimmed().toStdString();
    static const pr::ConnectionKind kinds[] = {pr::ConnectionKind::Tcp, pr::ConnectionKind::File, pr::ConnectionKind::Cups};
    s.uri = pr::printer_uri_from_field(kinds[std::max(0, connection_->currentIndex())], addr);
    s.paper_mm = width_->value() == "58 mm" ? 58 : 80;
    s.code_page = pr::code_page_from_name(code_page_->currentData().toString().toStdString()).value_or(pr::CodePage::PC858);
    if (error) {
        error->clear();
        // The address matters only for a separate printer; with the till's printer chosen, a wrong
        // or missing one raises no error.
        if (s.destino == pr::KitchenDestination::OwnPrinter) {
            // Tested on the trimmed text and before parsing: an address of two spaces becomes ""
            // and gets this plain request instead of the parser's message.
            if (addr.empty()) *error = "Escriba la dirección de la impresora de la cocina.";
            else if (const pr::ParsedAddress p = pr::parse_printer_uri(s.uri); !p.address)
                *error = "Impresora de la cocina: " + p.error;
        }
    }
    return s;
}

}  // namespace vendara::ui
