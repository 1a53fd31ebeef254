#pragma once
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "documents/print_service.h"
#include "records/cash_session.h"
#include "support/till_printing.h"
#include "util/change_notifier.h"

class QVBoxLayout;

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

class GuiPost;
class StoreChanges;

// "Mi Caja Virtual": the logged-in operator's cash session. Without an open session it shows the
// opening form (the float); with one, the session's data, the expected cash, and the closing with
// the counted cash, which also starts the closure report. It follows the store: every sale,
// payment, void and closing of its session shows at once. The count fields start empty; with
// "Cierre a ciegas" on, the expected amounts stay hidden until the count is confirmed.
class CashierModule : public QFrame {
    Q_OBJECT
public:
    CashierModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService& printer);
    ~CashierModule() override;

    // Reads the operator's open session and shows the form that fits it.
    void refresh_view();
    // "Actualizar Monto": the expected cash and the method totals read again (the counted fields
    // keep what the operator typed).
    void update_live_amount();
    // " ABRIR CAJA AHORA".
    void on_abrir_caja();
    // " CERRAR CAJA Y TURNO".
    void on_cerrar_caja();

    // The open session shown, if any.
    const std::optional<CajaSesionRow>& session() const { return session_; }
    // Opening form (null while a session is open).
    QLineEdit* opening_entry() const { return opening_entry_; }
    QLineEdit* opening_bs_entry() const { return opening_bs_entry_; }
    QPushButton* open_button() const { return open_btn_; }
    // Session status (null while no session is open).
    QLabel* live_amount_label() const { return live_amount_; }
    QLineEdit* counted_entry() const { return counted_entry_; }
    // The bolívares counted in the drawer.
    QLineEdit* counted_bs_entry() const { return counted_bs_entry_; }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QPushButton* close_button() const { return close_btn_; }
    // What each method took in the session beside the drawer's cash, one "name\tamount" a line
    // (non-cash methods marked), then the credit sales.
    QStringList method_lines() const;
    QWidget* content() const { return content_; }
    // Whether the expected amounts are hidden until the count is confirmed ("Cierre a ciegas").
    bool blind() const { return blind_; }
    // The note shown instead of the expected amounts in a blind close (null otherwise).
    QLabel* blind_note() const { return blind_note_; }
    // This machine's settings: the drawer opens when the closing count starts (the operator
    // enters a count field), once per session, when they say so.
    void set_settings_source(SettingsSource source) { settings_ = std::move(source); }

signals:
    // A closure report ended (after its toast): the file, or why there is none.
    void closure_report_finished(const vendara::DocumentResult& result);

private:
    QWidget* build_opening_form();
    QWidget* build_session_status(const CajaSesionRow& s);
    int64_t user_id() const;
    QString user_name() const;
    void start_closure_report(const ClosureData& data);
    // Reads the session's totals by method and shows them under the expected cash.
    void refresh_method_totals();
    // The expected cash and the method totals read again; errors go to the log.
    void refresh_figures();
    // What the store says changed: the figures of this session, or the session itself.
    void on_store_changed(const StoreChange& change);
    // Shows or hides the expected amounts as blind_ says.
    void apply_blind();
    bool read_blind();

    DatabaseManager& db_;
    AuthSystem& auth_;
    PrintService& printer_;
    std::shared_ptr<GuiPost> post_;
    std::optional<CajaSesionRow> session_;

    QVBoxLayout* content_layout_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QLineEdit> opening_entry_;
    QPointer<QLineEdit> opening_bs_entry_;
    QPointer<QPushButton> open_btn_;
    QPointer<QLabel> live_amount_;
    QPointer<QLineEdit> counted_entry_;
    QPointer<QLineEdit> counted_bs_entry_;
    QPointer<QPushButton> refresh_btn_;
    QPointer<QPushButton> close_btn_;
    QPointer<QWidget> method_totals_;
    std::optional<SessionSummary> summary_;
    StoreChanges* changes_ = nullptr;
    bool blind_ = false;
    QPointer<QLabel> live_heading_;
    QPointer<QLabel> blind_note_;
    SettingsSource settings_;
    int64_t count_drawer_opened_ = 0;  // the session whose count already opened the drawer
    void open_drawer_for_count();
};

}  // namespace vendara::ui

Q_DECLARE_METATYPE(vendara::DocumentResult)
