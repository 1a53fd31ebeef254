#pragma once
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vendara {
class AppContext;
class DatabaseManager;
namespace printing {
struct ReceiptPrinterSettings;
}
}  // namespace vendara

namespace vendara::ui {

class GuiPost;
class KitchenPrinterBox;
class SegmentedButton;
class Switch;

// "Impresora de Tickets": what the till does with a sale's receipt (nothing, "Guardar PDF", or an
// ESC/POS thermal printer), how the printer is reached, the roll's width, the character table,
// the copies, whether the drawer opens on cash and the sale's QR; "Imprimir prueba" prints a test
// page with what is on screen, before it is saved. Kept in this machine's settings.json.
class ReceiptPrinterTab : public QWidget {
    Q_OBJECT
public:
    ReceiptPrinterTab(QWidget* parent, DatabaseManager& db, AppContext& context);
    ~ReceiptPrinterTab() override;

    // The form as settings; `error` gets why it is not usable (an address that does not parse).
    printing::ReceiptPrinterSettings form_settings(std::string* error = nullptr) const;
    void load();
    void save();
    void print_test();

    SegmentedButton* mode_choice() const { return mode_; }
    QComboBox* connection_choice() const { return connection_; }
    QLineEdit* address_entry() const { return address_; }
    QComboBox* baud_choice() const { return baud_; }
    SegmentedButton* width_choice() const { return width_; }
    QComboBox* code_page_choice() const { return code_page_; }
    QSpinBox* copies_box() const { return copies_; }
    Switch* drawer_switch() const { return drawer_; }
    Switch* qr_switch() const { return qr_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* test_button() const { return test_btn_; }
    QLabel* status_label() const { return status_; }
    KitchenPrinterBox* kitchen_box() const { return kitchen_; }

signals:
    // A test page ended: ok, and the text shown under the buttons.
    void test_finished(bool ok, const QString& message);

private:
    void refresh_enabled();
    void show_address_hint();

    DatabaseManager& db_;
    AppContext& context_;
    SegmentedButton* mode_;
    QComboBox* connection_;
    QLineEdit* address_;
    QLabel* address_hint_;
    QComboBox* baud_;
    SegmentedButton* width_;
    QComboBox* code_page_;
    QSpinBox* copies_;
    Switch* drawer_;
    Switch* qr_;
    QPushButton* save_btn_;
    QPushButton* test_btn_;
    QLabel* status_;
    QWidget* printer_box_;
    KitchenPrinterBox* kitchen_;
    std::shared_ptr<GuiPost> post_;
};

}  // namespace vendara::ui
