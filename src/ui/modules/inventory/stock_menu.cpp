/*
 * Builds the button whose menu opens the stock windows, and opens the kardex of one product. The
 * actions that work on chosen products call `picked` when they are triggered, so they see the
 * selection of that moment. The adjustment and count windows report back through their applied
 * signal, which runs `changed`. The actions hold `db` by reference, so it must outlive the button.
 */
#include "modules/inventory/stock_menu.h"

#include <QAction>
#include <QMenu>

#include "database_manager.h"
#include "modules/inventory/adjustment_window.h"
#include "modules/inventory/count_window.h"
#include "modules/inventory/kardex_dialog.h"
#include "modules/inventory/low_stock_window.h"
#include "records/permission.h"
#include "support/permission_gate.h"
#include "support/text.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

void open_kardex(QWidget* parent, DatabaseManager& db, int64_t producto_id) {
    std::optional<Product> p;
    try {
        p = db.get_product_by_id(producto_id);
    } catch (const std::exception& e) {
        dialogs().error(parent, "Error", qs(e.what()));
        return;
    }
    // An id without a product opens nothing and shows no message.
    if (!p) return;
    auto* k = new KardexDialog(parent, db, producto_id, qs(p->nombre));
    k->setAttribute(Qt::WA_DeleteOnClose);
    k->show();
}

QPushButton* make_stock_menu_button(QWidget* parent, DatabaseManager& db, std::function<std::vector<int64_t>()> picked,
                                    std::function<void()> changed) {
    auto* b = new QPushButton("Stock", parent);
    b->setObjectName("stockMenuButton");
    b->setFont(Theme::font(13, true));
    b->setFixedHeight(35);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons().icon("layers", 18, Theme::ACCENT));
    Theme::set_role(b, "btn", "outline");
    auto* menu = new QMenu(b);
    // Reduces the selection to its first product: {7, 9} gives 7, an empty selection gives
    // nullopt. It copies `picked` because the parameter is gone by the time the menu is used.
    auto first = [picked]() -> std::optional<int64_t> {
        auto ids = picked();
        if (ids.empty()) return std::nullopt;
        return ids.front();
    };
    QAction* adjust = menu->addAction("Ajustar stock…", b, [=, &db] {
        auto* w = new AdjustmentWindow(b->window(), db, first());
        w->setAttribute(Qt::WA_DeleteOnClose);
        // With `b` as context the connection ends when the button is destroyed. `changed` may be
        // empty, hence the test before the call.
        QObject::connect(w, &AdjustmentWindow::applied, b, [changed] { if (changed) changed(); });
        w->show();
    });
    QAction* count = menu->addAction("Toma de inventario…", b, [=, &db] {
        // Unlike the other actions, the count takes the whole selection, not just its first
        // product.
        auto* w = new CountWindow(b->window(), db, picked());
        w->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(w, &CountWindow::applied, b, [changed] { if (changed) changed(); });
        w->show();
    });
    menu->addAction("Kardex del producto…", b, [=, &db] {
        auto id = first();
        if (!id) {
            dialogs().warning(b->window(), "Kardex", "Seleccione un producto en la tabla.");
            return;
        }
        open_kardex(b->window(), db, *id);
    });
    menu->addAction("Productos con bajo stock…", b, [=, &db] { open_low_stock_window(b->window(), db); });
    // What the user may not do is shown greyed, with the reason.
    menu->setToolTipsVisible(true);
    gate_action(adjust, db, perm::stock_ajustar);
    gate_action(count, db, perm::inventario_contar);
    b->setMenu(menu);
    return b;
}

}  // namespace vendara::ui
