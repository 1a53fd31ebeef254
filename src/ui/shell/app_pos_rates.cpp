#include <QScreen>

#include "rates/rate_age.h"
#include "records/permission.h"
#include "shell/app_pos.h"
#include "support/scheduler.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/dialogs.h"
#include "util/number_format.h"

// The session's rates: the values views sell at and their observers, what the start-up
// synchronisation decided, the daily prompt at login and the manual rate dialog.

namespace vendara::ui {

namespace {

// What a cashier who may not change the rate is told instead of the window that changes it.
QString rate_notice(const QString& reason, const TasaInfo& info, double tasa) {
    QString text = reason.isEmpty() ? QString() : reason + "\n\n";
    text += "Su usuario no puede cambiar la tasa de cambio. Pida a un administrador que registre la tasa del "
            "día con \"Actualizar Tasa\" antes de cobrar en bolívares.";
    if (info.stored)
        text += QString("\nMientras tanto se usa la tasa guardada: %1 Bs/$.")
                    .arg(QString::fromStdString(vendara::format_number(tasa, 2)));
    else
        text += "\nNo hay ninguna tasa guardada: cobre solo en dólares hasta que la registren.";
    return text;
}

}  // namespace

TasaObservers::Token AppPOS::subscribe_to_tasa(TasaObservers::Callback callback, const void* owner) {
    return observers_.subscribe_to_tasa(std::move(callback), owner);
}

void AppPOS::unsubscribe_from_tasa(TasaObservers::Token token) { observers_.unsubscribe_from_tasa(token); }

void AppPOS::notify_tasa_change(double nueva_tasa, std::optional<double> usdt, std::optional<double> euro) {
    rate_unreachable_ = false;  // a rate came, typed or fetched
    tasa_.apply(nueva_tasa, usdt, euro);
    if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
    observers_.notify_tasa_change(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
}

void AppPOS::set_tasa_info(TasaInfo info) {
    tasa_info_ = std::move(info);
    if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
}

void AppPOS::update_tasa_ui(const QString& reason) {
    // The core refuses a rate typed by someone who may not change it: such a cashier is not
    // shown the window at all, but told what the shop should do.
    if (auth().current_user && !db().may(perm::tasa_cambiar)) {
        dialogs().warning(this, "Tasa del día", rate_notice(reason, tasa_info_, tasa_.tasa_val));
        return;
    }
    if (rate_dialog_) {
        rate_dialog_->raise();
        rate_dialog_->activateWindow();
        return;
    }
    rate_dialog_ = new RateDialog(*this, this, reason);
    rate_dialog_->show();
    if (QScreen* s = rate_dialog_->screen())
        rate_dialog_->move(Theme::centered_origin(s->geometry().size(), rate_dialog_->width(), rate_dialog_->height()));
}

void AppPOS::prompt_daily_rate() {
    if (!sidebar_ || !auth().current_user) return;
    if (rate_sync_pending_) {
        prompt_after_sync_ = true;  // the synchronisation may still bring today's rate
        return;
    }
    const auto now = vendara::clock().now();
    if (!tasa_is_stale(tasa_info_, now, TASA_STALE_PROMPT)) return;
    const std::string today = format_local(now, "%Y-%m-%d");
    // Whoever may change the rate is asked once a day; a cashier who may not is told once, and
    // that does not spare the next one who may from being asked.
    std::string& asked = db().may(perm::tasa_cambiar) ? rate_prompt_day_ : rate_notice_day_;
    if (asked == today) return;
    asked = today;
    const QString fecha = qs(tasa_fecha_corta(tasa_info_));
    update_tasa_ui(fecha.isEmpty() ? QString("No hay tasa del día guardada.")
                                   : QString("La tasa guardada es del %1.").arg(fecha));
}

void AppPOS::apply_rate_sync(const RateSyncDecision& d) {
    rate_sync_pending_ = false;
    if (d.store) {
        TasaInfo info;
        info.tasa = d.tasa;
        info.fuente = d.source;
        info.fecha = d.fecha_fuente;
        info.stored = true;
        tasa_info_ = info;
    }
    paralelo_val_ = d.paralelo;
    // No source answered with anything: the shop sells at the stored rate, and is told which.
    const bool unreachable = !d.store && !d.paralelo;
    if (d.notify) {
        notify_tasa_change(d.tasa, d.usdt, d.euro);
    } else {
        // Nothing new to sell at: the menu shows what was fetched, the views are left alone.
        tasa_.apply(tasa_.tasa_val, d.usdt, d.euro);
        if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
    }
    if (unreachable) {
        rate_unreachable_ = true;
        if (sidebar_) sidebar_->update_tasa(tasa_.tasa_val, tasa_.usdt_val, tasa_.euro_val);
        const QString fecha = qs(tasa_fecha_corta(tasa_info_));
        QString text = "No se pudo consultar el servicio de tasas de cambio.\n\n";
        text += QString("Se usa la tasa guardada: %1 Bs/$").arg(QString::fromStdString(vendara::format_number(tasa_.tasa_val, 2)));
        text += fecha.isEmpty() ? QString(" (sin fecha).\n") : QString(" (del %1).\n").arg(fecha);
        text += "Si cambió, use \"Actualizar Tasa\".";
        scheduler_->after(500, this, [this, text] { dialogs().info(this, "Aviso", text); });
    }
    if (d.show_box) {
        QString title = qs(d.box_title), text = qs(d.box_text);
        scheduler_->after(500, this, [this, title, text] { dialogs().info(this, title, text); });
    }
    if (prompt_after_sync_) {
        prompt_after_sync_ = false;
        prompt_daily_rate();
    }
}

}  // namespace vendara::ui
