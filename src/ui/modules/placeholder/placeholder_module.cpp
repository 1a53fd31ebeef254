/*
 * Fills a frame without margins with one EmptyState that shows the given name and the construction
 * notice; the icon factory is passed on as received, null by default.
 */
#include "modules/placeholder/placeholder_module.h"

#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/empty_state.h"

namespace vendara::ui {

PlaceholderModule::PlaceholderModule(QWidget* parent, const QString& name, const IconFactory* icons)
    : QFrame(parent), name_(name) {
    setObjectName("placeholderModule");
    Theme::set_role(this, "card", "transparent");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(new EmptyState(this, name, "Módulo en construcción", "construction", icons));
}

}  // namespace vendara::ui
