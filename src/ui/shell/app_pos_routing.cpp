/*
 * Opens a view by its id once the user has passed the gates of its menu entry. Control enters at
 * route, which ends either in switch_module, where the view replaces the content area, or in
 * open_window, where it gets a window kept in windows_, one per id. Both take their widget from
 * build_view, so a failing module still yields something to show. An order handed over from the
 * restaurant goes through route as well, then waits briefly before the terminal view loads it.
 */
#include <QLayout>

#include "shell/app_pos.h"
#include "records/permission.h"
#include "support/scheduler.h"
#include "support/text.h"
#include "widgets/dialogs.h"

// Which view opens where: the gate of a menu entry, the content area, the separate windows, and
// the hand-over of a restaurant order to the terminal. Views are built from the registry only.

namespace vendara::ui {

namespace {

// A numeric id given as text becomes an integer; anything else stays as it is.
Value as_id(const Value& v) {
    if (!v.is_text()) return v;
    const std::string& s = std::get<std::string>(v.raw());
    if (s.empty()) return v;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return v;
    // Every character is checked first because stoll alone would read "12a" as 12. "+12" becomes
    // 12, while a lone "-" has already left as text.
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return v;
    try {
        return Value(static_cast<long long>(std::stoll(s)));
    } catch (const std::exception&) {
        // All digits but too large for a long long: stoll throws and the text is kept.
        return v;
    }
}

}  // namespace

// Never returns null, so callers use the result unchecked: a factory that throws or gives null
// falls through to the placeholder, and then to an empty widget.
QWidget* AppPOS::build_view(const ModuleId& id, QWidget* parent) {
    if (const ModuleFactory* factory = modules_.find(id)) {
        try {
            if (QWidget* w = (*factory)(parent, *this)) return w;
        } catch (const std::exception& e) {
            logger().error("Error al abrir " + modules_.label(id).toStdString() + ": " + e.what());
            dialogs().error(this, "Error", qs(e.what()));
        }
    }
    if (const PlaceholderFactory& placeholder = modules_.placeholder())
        if (QWidget* w = placeholder(parent, *this, modules_.label(id))) return w;
    return new QWidget(parent);
}

void AppPOS::route(const ModuleId& id) {
    if (!modules_.info(id)) {
        logger().warning("Vista desconocida: " + id.toStdString());
        return;
    }
    if (modules_.admin_only(id) && !auth().is_admin()) {
        dialogs().warning(this, "Acceso Denegado", "Solo administradores pueden acceder.");
        return;
    }
    // The view's permissions, read from the store now (a switch changed elsewhere counts).
    if (const QStringList needed = modules_.permissions(id); !needed.isEmpty()) {
        bool allowed = false;
        // One granted permission is enough, and the store is not asked again after it. A refusal
        // names the first of the list.
        for (const QString& p : needed) allowed = allowed || db().may(p.toStdString());
        if (!allowed) {
            dialogs().warning(this, "Acceso Denegado", qs(permission_refusal(needed.front().toStdString())));
            return;
        }
    }
    if (modules_.window_spec(id)) {
        open_window(id);
        if (sidebar_) sidebar_->refresh_menu(modules_.label(id));
        return;
    }
    switch_module(id);
    if (sidebar_) sidebar_->refresh_menu(modules_.label(id));
}

QWidget* AppPOS::switch_module(const ModuleId& id) {
    if (!content_frame_) return nullptr;
    for (QWidget* child : content_frame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        content_frame_->layout()->removeWidget(child);
        // Hidden at once but deleted later, since the click that led here may come from a button
        // inside the old view.
        child->hide();
        child->deleteLater();
    }
    QWidget* w = build_view(id, content_frame_);
    content_frame_->layout()->addWidget(w);
    w->show();
    current_view_ = w;
    return w;
}

ModuleWindow* AppPOS::module_window(const ModuleId& id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

QWidget* AppPOS::pos_instance() const {
    ModuleWindow* w = module_window(module_ids::pos);
    return w ? w->view() : nullptr;
}

void AppPOS::open_window(const ModuleId& id) {
    QPointer<ModuleWindow>& slot = windows_[id];
    // The QPointer is null for a new entry and also after its window was destroyed elsewhere; both
    // cases build a fresh window.
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        return;
    }
    // Dereferenced unchecked: callers must first make sure that the id has a window spec, as route
    // does.
    WindowSpec ws = *modules_.window_spec(id);
    const auto& u = auth().current_user;
    auto* w = new ModuleWindow(this, ws.title, ws.tag, u ? qs(u->nombre) : QString("Usuario"), login_time_);
    w->resize(ws.size);
    w->set_view(build_view(id, w));
    connect(w, &ModuleWindow::closed, this, [this, id] { close_window(id); });
    slot = w;
    w->showMaximized();
    w->raise();
    w->activateWindow();
}

void AppPOS::close_window(const ModuleId& id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    QPointer<ModuleWindow> w = it->second;
    // The id may be a reference to this entry's own key, as in close_module_windows, so it must
    // not be read after the erase. Erasing before hiding also makes a repeated call for the same
    // id return early.
    windows_.erase(it);
    // The menu marks again the view the main window shows.
    if (sidebar_ && windows_.empty()) sidebar_->show_content_entry();
    if (w) {
        w->hide();
        w->deleteLater();
    }
}

void AppPOS::close_module_windows() {
    while (!windows_.empty()) close_window(windows_.begin()->first);
}

QWidget* AppPOS::dialog_parent() { return current_view_ ? current_view_.data() : this; }

void AppPOS::show_pos_with_order(const Value& orden_id, const Value& mesa_id) {
    route(module_ids::pos);
    QPointer<QWidget> pos = pos_instance();
    // Null when route refused and no terminal window was open.
    if (!pos) return;
    Value orden = as_id(orden_id), mesa = as_id(mesa_id);
    scheduler_->after(300, pos, [pos, orden, mesa] {
        // The cast gives null if the view has gone by now or is a placeholder, and the order is
        // then not loaded.
        if (auto* target = dynamic_cast<RestaurantOrderTarget*>(pos.data()))
            target->load_order_from_restaurant(orden, mesa);
    });
}

}  // namespace vendara::ui
