#pragma once
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

#include "records/payment_method.h"
#include "records/sale.h"
#include "services/tender_math.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara::ui {

class SegmentedButton;

// What the operator settled in the payment window.
struct PaymentResult {
    std::vector<SaleTender> pagos;
    std::optional<std::string> moneda_cambio;  // when there is change: "VES" or "USD"
    std::optional<double> vuelto_usd;          // with "VES": the dollars of a change split in both
    // The rate the tenders were worked at: the one of the window's opening, or the day's rate
    // typed while it was open when the store had none.
    double tasa = 1.0;
};

// The tenders typed so far, one row each: method, amount in its currency, reference, dollars.
class TenderListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void set(std::vector<SaleTender> tenders, TenderPlan plan);
    const std::vector<SaleTender>& tenders() const { return tenders_; }

private:
    std::vector<SaleTender> tenders_;
    TenderPlan plan_;
};

// The cash sale's payment (F5): the total in dollars and bolívares at the terminal's rate, the
// tenders added one by one in each method's currency ("Exacto" fills what is left), what is still
// owed in both currencies, the IGTF of dollar tenders when it is on, and the change with the
// currency it is given in (bolívares by default). Keyboard: Enter adds the amount typed (or what
// is left when the field is empty); F5 charges once nothing is owed; Esc closes. A first tender
// that settles the sale exactly charges at once, so a plain sale stays F5, Enter.
class PaymentWindow : public QDialog {
    Q_OBJECT
public:
    PaymentWindow(QWidget* parent, double total, double tasa, double igtf_pct, std::vector<MetodoPago> metodos,
                  const QString& metodo_inicial, std::function<void(const PaymentResult&)> on_charge);

    // Adds the tender typed; false (and a message in the window) when it cannot be added.
    bool add_tender();
    // Fills the amount with what settles the rest in the chosen method's currency.
    void fill_exact();
    // Charges when nothing is owed; false otherwise.
    bool charge();
    void remove_last();

    const TenderPlan& plan() const { return plan_; }
    QComboBox* method_selector() const { return method_; }
    QLineEdit* amount_field() const { return amount_; }
    QLineEdit* reference_field() const { return reference_; }
    QLabel* currency_label() const { return currency_; }
    QLabel* total_label() const { return total_label_; }
    // The cash the session's drawers hold before this sale: the change is proposed in the currency
    // that can pay it (bolívares, else dollars, else part in each) and never beyond them.
    void set_drawer(double efectivo_usd, double efectivo_bs);
    QLabel* drawer_label() const { return drawer_; }
    // How the change will be handed back, as the window proposes it.
    const ChangeSplit& change_split() const { return split_; }
    // A line under the total, such as the dining table the sale is for; hidden when empty.
    void set_note(const QString& text);
    // Before the first bolívar tender: `known` says whether the day's rate is really there (not
    // missing, not the 1.00 of a new store); when it is not, the tender is refused and `ask` runs
    // (the shell's rate dialog). Without a guard every tender is taken.
    void set_rate_guard(std::function<bool()> known, std::function<void()> ask);
    // The rate changed while the window was open: the figures follow it.
    void set_tasa(double tasa);
    QLabel* note_label() const { return note_; }
    QLabel* owed_label() const { return owed_; }
    QLabel* igtf_label() const { return igtf_line_; }
    QLabel* change_label() const { return change_; }
    QLabel* message_label() const { return message_; }
    SegmentedButton* change_currency() const { return change_currency_; }
    QPushButton* exact_button() const { return exact_btn_; }
    QPushButton* add_button() const { return add_btn_; }
    QPushButton* charge_button() const { return charge_btn_; }
    TenderListModel* tender_model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    const MetodoPago* chosen() const;
    QString moneda_of_chosen() const;
    void on_method_changed();
    void refresh();
    void propose_change();
    std::pair<long long, long long> available() const;

    double total_;
    double tasa_;
    double igtf_;
    std::vector<MetodoPago> metodos_;
    std::function<void(const PaymentResult&)> on_charge_;
    std::function<bool()> rate_known_;
    std::function<void()> ask_rate_;
    TenderPlan plan_;
    bool charged_ = false;
    std::optional<std::pair<long long, long long>> drawer_cents_;  // dollars, bolívares
    ChangeSplit split_;

    TenderListModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* currency_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QWidget* reference_row_ = nullptr;
    QLabel* total_label_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* rate_line_ = nullptr;
    QLabel* owed_ = nullptr;
    QLabel* igtf_line_ = nullptr;
    QLabel* change_ = nullptr;
    QLabel* drawer_ = nullptr;
    QWidget* change_row_ = nullptr;
    QLabel* message_ = nullptr;
    SegmentedButton* change_currency_ = nullptr;
    QPushButton* exact_btn_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QPushButton* remove_btn_ = nullptr;
    QPushButton* charge_btn_ = nullptr;
};

}  // namespace vendara::ui
