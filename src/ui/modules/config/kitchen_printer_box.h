#pragma once
#include <QWidget>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vendara::printing {
struct KitchenPrinterSettings;
}

namespace vendara::ui {

class SegmentedButton;

// The part of "Impresora de Tickets" that says where kitchen tickets print: on the till's own
// printer, or on a printer of the kitchen's own with its connection, roll width and table.
class KitchenPrinterBox : public QWidget {
    Q_OBJECT
public:
    explicit KitchenPrinterBox(QWidget* parent);

    void set_settings(const printing::KitchenPrinterSettings& s);
    // The form as settings; `error` gets why it is not usable (an address missing or wrong).
    printing::KitchenPrinterSettings settings(std::string* error = nullptr) const;

    SegmentedButton* destination_choice() const { return destination_; }
    QComboBox* connection_choice() const { return connection_; }
    QLineEdit* address_entry() const { return address_; }
    SegmentedButton* width_choice() const { return width_; }
    QComboBox* code_page_choice() const { return code_page_; }

private:
    void refresh_enabled();
    void show_hint();

    SegmentedButton* destination_;
    QWidget* own_;
    QComboBox* connection_;
    QLineEdit* address_;
    QLabel* hint_;
    SegmentedButton* width_;
    QComboBox* code_page_;
};

}  // namespace vendara::ui
