#pragma once
#include <QWidget>
#include <memory>

#include "fiscal/fiscal_settings.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace vendara::ui {

class ShellServices;
class GuiPost;

// "Impresora Fiscal": the terminal's fiscal machine (none, HKA or PnP), its port and speed, the
// machine rate of each tax category, the machine slot of each payment method, and a connection
// test. Saved in settings.json's "fiscal" section and handed to the facade at once.
class FiscalTab : public QWidget {
    Q_OBJECT
public:
    FiscalTab(QWidget* parent, ShellServices& shell);
    ~FiscalTab() override;

    // The settings as the form shows them now.
    fiscal::FiscalSettings form_settings() const;
    void save();
    // Opens the port and reads the machine's information off the GUI thread.
    void test_connection();

    QComboBox* protocol_box() const { return protocol_; }
    QComboBox* port_box() const { return port_; }
    QComboBox* baud_box() const { return baud_; }
    QStandardItemModel* slots_model() const { return slots_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* test_button() const { return test_btn_; }
    QLabel* state_label() const { return state_; }

private:
    void load(const fiscal::FiscalSettings& s);
    void refresh_enabled();

    ShellServices& shell_;
    QComboBox* protocol_;
    QComboBox* port_;
    QComboBox* baud_;
    QDoubleSpinBox* rates_[4];
    QStandardItemModel* slots_;
    QTableView* slots_view_;
    QPushButton* save_btn_;
    QPushButton* test_btn_;
    QLabel* state_;
    std::shared_ptr<GuiPost> post_;
};

}  // namespace vendara::ui
