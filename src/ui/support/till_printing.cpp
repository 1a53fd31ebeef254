// The till's printers as the views use them: where a pre-bill, a kitchen ticket or a reprint goes
// (the thermal printer or the PDF), and the drawer opened for cash outside a sale.
#include "support/till_printing.h"

#include <QFocusEvent>

#include <thread>

#include "app_context.h"
#include "shell/shell_services.h"
#include "support/document_watch.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace pr = vendara::printing;

nlohmann::json machine_settings(ShellServices* shell) {
    if (!shell) return nlohmann::json::object();
    try {
        return shell->context().settings_file().load();
    } catch (const std::exception&) {
        return nlohmann::json::object();
    }
}

// The source holds a reference to the shell, not a copy, so it must not be called after the shell
// is gone.
SettingsSource settings_source(ShellServices& shell) {
    return [&shell] { return machine_settings(&shell); };
}

namespace {
// One pulse under way: a child of the view, so the answer is dropped once the view is gone.
class DrawerPulse : public QObject {
public:
    explicit DrawerPulse(QObject* parent) : QObject(parent), post(std::make_shared<GuiPost>(this)) {}
    // The thread keeps its own shared pointer to the post, which can therefore outlive this
    // object; detaching tells it that the receiver is gone.
    ~DrawerPulse() override { post->detach(); }
    std::shared_ptr<GuiPost> post;
};
}  // namespace

bool pulse_drawer_for_cash(QWidget* owner, const pr::ReceiptPrinterSettings& s,
                           std::function<void(const Result&)> done) {
    // No pulse is wanted here, so nothing is shown and `done` is not called. A caller that waits
    // for `done` has to look at the returned value first.
    if (s.mode != pr::ReceiptMode::EscPos || !s.open_drawer_on_cash) return false;
    auto* pulse = new DrawerPulse(owner);
    // Copied out on the GUI thread: reading pulse->post from the worker could touch an object that
    // went away with the view.
    std::shared_ptr<GuiPost> post = pulse->post;
    try {
        // The worker uses only its copies of the settings and the post. `pulse` and `owner` are
        // merely carried along for the callback, which is the one place that may follow them.
        std::thread([pulse, owner, post, s, done] {
            const Result r = pr::open_drawer(s);
            post->post([pulse, owner, r, done] {
                if (!r.ok) show_toast(owner, "No se pudo abrir la gaveta: " + QString::fromStdString(r.message), "danger");
                if (done) done(r);
                // Left to the event loop, so the pulse and its post are not torn down in the
                // middle of this callback.
                pulse->deleteLater();
            });
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be started. No worker then holds the
        // pulse, so it can be deleted at once; `done` is not called on this path either.
        delete pulse;
        show_toast(owner, "No se pudo abrir la gaveta.", "danger");
        return false;
    }
    return true;
}

namespace {
class UserFocusFilter : public QObject {
public:
    UserFocusFilter(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    // One click into an unfocused field can call `fn_` twice, for the focus and for the press, and
    // each further key calls it again, so `fn_` has to bear repeats. The event itself goes on to
    // the field.
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The field may already hold the focus the program gave it: a click or a key in it
        // counts as the operator coming to it too.
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
            if (why == Qt::MouseFocusReason || why == Qt::TabFocusReason || why == Qt::BacktabFocusReason ||
                why == Qt::ShortcutFocusReason)
                fn_();
        } else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) {
            fn_();
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> fn_;
};
}  // namespace

void when_focused_by_user(QWidget* field, std::function<void()> fn) {
    // The field is the filter's parent, so the filter and whatever `fn` captured live as long as
    // the field does.
    field->installEventFilter(new UserFocusFilter(field, std::move(fn)));
}

void print_pre_bill(QWidget* view, std::shared_ptr<GuiPost> post, PrintService& printer,
                    const nlohmann::json& settings, PrecuentaData data) {
    data.es_comanda = false;
    if (std::optional<pr::ReceiptPrinterSettings> p = pr::pre_bill_printer(settings)) {
        watch_document(view, post, printer, printer.print_pre_bill(std::move(data), *p), "Precuenta impresa: ",
                       "No se pudo imprimir la precuenta: ");
        return;
    }
    std::optional<BusinessConfig> config;
    // Only the name is known here, so the other business fields stay empty. Without a name no
    // config is passed at all.
    if (!data.empresa_nombre.empty()) config = BusinessConfig{data.empresa_nombre, {}, {}, {}};
    const std::string mesa = data.mesa_nombre;
    const double total = data.total;
    watch_document(view, post, printer, printer.generate_precuenta(mesa, std::move(data.items), total, false, config),
                   "Precuenta generada: ", "No se pudo generar la precuenta: ");
}

PrecuentaData kitchen_ticket_pdf_data(const pr::KitchenTicket& ticket) {
    PrecuentaData d;
    d.mesa_nombre = ticket.mesa;
    d.es_comanda = true;
    for (const pr::KitchenLine& l : ticket.lineas) {
        // The quantity as it was written: a whole count stays "2", a weight stays "0.5".
        Value cantidad;
        try {
            // stoll() stops at the first character that is not part of a whole number. "2" is used
            // up and stays an integer; "0.5" stops after one of its three characters and is read
            // again as a double. Text with no leading number, or a number out of range, throws and
            // counts as 1.
            std::size_t used = 0;
            const long long n = std::stoll(l.cantidad, &used);
            if (used == l.cantidad.size()) cantidad = Value(static_cast<int64_t>(n));
            else cantidad = Value(std::stod(l.cantidad));
        } catch (const std::exception&) {
            cantidad = Value(static_cast<int64_t>(1));
        }
        // A kitchen line carries no price, hence 0.0. Text "Sopa" with the note "sin sal" becomes
        // "Sopa (sin sal)".
        d.items.emplace_back(cantidad, l.nota.empty() ? l.texto : l.texto + " (" + l.nota + ")", 0.0);
    }
    return d;
}

void print_kitchen_ticket(QWidget* view, std::shared_ptr<GuiPost> post, PrintService& printer,
                          const nlohmann::json& settings, pr::KitchenTicket ticket, std::optional<PrecuentaData> pdf) {
    if (std::optional<pr::ReceiptPrinterSettings> p = pr::kitchen_printer(settings)) {
        watch_document(view, post, printer, printer.print_kitchen_ticket(std::move(ticket), *p), "Comanda impresa: ",
                       "No se pudo imprimir la comanda: ");
        return;
    }
    // Data given by the caller replaces the ticket's own lines entirely; the two are not merged.
    PrecuentaData d = pdf ? std::move(*pdf) : kitchen_ticket_pdf_data(ticket);
    watch_document(view, post, printer, printer.generate_precuenta(d.mesa_nombre, std::move(d.items), 0.0, true),
                   "Comanda generada: ", "No se pudo generar la comanda: ");
}

bool print_receipt_copy(QWidget* view, std::shared_ptr<GuiPost> post, PrintService& printer,
                        const nlohmann::json& settings, TicketData ticket) {
    ticket.copia = true;
    const pr::ReceiptPrinterSettings rp = pr::receipt_printer_settings_from_json(settings);
    // Both lambdas below refer to this function's locals and move the ticket out, so
    // start_document() may run them once at most, and only before this function returns.
    if (rp.mode == pr::ReceiptMode::EscPos)
        return start_document(
            view, post, printer, [&] { return printer.print_receipt(std::move(ticket), rp, false); },
            "Copia impresa: ", "No se pudo imprimir la copia: ");
    return start_document(
        view, post, printer, [&] { return printer.generate_ticket(std::move(ticket)); }, "Ticket generado: ",
        "No se pudo generar el ticket: ");
}

}  // namespace vendara::ui
