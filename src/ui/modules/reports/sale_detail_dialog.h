#pragma once
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <memory>

#include "modules/reports/void_reason_dialog.h"
#include "widgets/approval_dialog.h"
#include "records/sale_receipt.h"
#include "support/till_printing.h"

class QStandardItemModel;

namespace vendara {
class AuthSystem;
class DatabaseManager;
class PrintService;
}  // namespace vendara

namespace vendara::ui {

class GuiPost;

// "Detalle de Venta: {codigo}": one stored sale with its lines, tenders and totals, its ticket
// reprinted as it was first printed (marked as a copy), and its void (administrators only).
class SaleDetailDialog : public QDialog {
    Q_OBJECT
public:
    // `sale` as the store keeps it (get_sale_receipt).
    SaleDetailDialog(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService& printer, SaleReceipt sale);
    ~SaleDetailDialog() override;

    // " REIMPRIMIR TICKET".
    void on_reprint();
    // " ANULAR VENTA": administrators only; asks the reason (VoidReasonDialog), then confirms.
    void on_void();
    // The void itself once the reason is given: confirmation, then the facade's anular_venta.
    void void_with_reason(const QString& motivo);
    // The reason window of the void under way, while it is open.
    VoidReasonDialog* reason_dialog() const { return reason_dialog_; }
    // The supervisor's approval a cashier without the void permission is asked for.
    ApprovalDialog* approval_dialog() const { return approval_dialog_; }
    // The sale was already voided when the window opened.
    bool voided() const;

    QPushButton* reprint_button() const { return reprint_btn_; }
    // This machine's settings, read at the reprint: with an ESC/POS till printer the copy goes to
    // it; without a source (or a printer) the copy is the PDF.
    void set_settings_source(SettingsSource source) { settings_ = std::move(source); }
    QPushButton* void_button() const { return void_btn_; }
    QTableView* items_view() const { return items_view_; }
    const SaleReceipt& sale() const { return sale_; }

signals:
    // The sale was voided; the list behind should be read again.
    void sale_voided();

private:
    DatabaseManager& db_;
    AuthSystem& auth_;
    PrintService& printer_;
    std::shared_ptr<GuiPost> post_;
    SaleReceipt sale_;
    SettingsSource settings_;
    QStandardItemModel* items_model_ = nullptr;
    QTableView* items_view_ = nullptr;
    QPushButton* reprint_btn_ = nullptr;
    QPushButton* void_btn_ = nullptr;
    QPointer<VoidReasonDialog> reason_dialog_;
    QPointer<ApprovalDialog> approval_dialog_;
    void ask_void_reason();
};

}  // namespace vendara::ui
