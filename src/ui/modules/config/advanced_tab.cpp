#include "modules/config/advanced_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app_context.h"
#include "modules/config/config_widgets.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/segmented_button.h"

namespace vendara::ui {

namespace {
QFrame* choice_line(const QString& label, SegmentedButton* choice, QWidget* parent) {
    auto* line = new QFrame(parent);
    Theme::apply_card_style(line);
    line->setFixedHeight(70);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(20, 0, 20, 0);
    h->addWidget(config_label(label, 13, true, "text", line));
    h->addStretch(1);
    choice->setParent(line);
    choice->setFixedWidth(330);
    h->addWidget(choice);
    return line;
}
}  // namespace

AdvancedTab::AdvancedTab(QWidget* parent, DatabaseManager& db, AppContext& context)
    : QWidget(parent), db_(db), context_(context) {
    QVBoxLayout* v = scrolling_page(this, 30, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(10);

    v->addWidget(config_label("Preferencias del Motor de Ventas", 16, true, "muted", in));
    rate_ = new SegmentedButton({"BCV", "USDT", "EURO"});
    Row config = db_.get_config();
    const Value* pref = config.find("preferencia_tasa");
    rate_->set_value(pref && !pref->is_null() && !pref->as_text().empty() ? QString::fromStdString(pref->as_text())
                                                                          : QString("BCV"));
    v->addWidget(choice_line("Referencia de Tasa para Ventas", rate_, in));
    v->addSpacing(20);

    v->addWidget(config_label("Apariencia y Visualización", 16, true, "muted", in));
    mode_ = new SegmentedButton({"System", "Light", "Dark"});
    QString mode = "System";
    if (context_.settings.contains("appearance_mode") && context_.settings["appearance_mode"].is_string())
        mode = QString::fromStdString(context_.settings["appearance_mode"].get<std::string>());
    mode_->set_value(mode);
    v->addWidget(choice_line("Modo de Color del Sistema", mode_, in));
    v->addStretch(1);

    connect(rate_, &SegmentedButton::clicked, this, &AdvancedTab::set_rate_reference);
    connect(mode_, &SegmentedButton::clicked, this, &AdvancedTab::set_appearance);
}

void AdvancedTab::set_rate_reference(const QString& value) {
    Result r = db_.update_config("preferencia_tasa", value.toStdString());
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    dialogs().info(this, "Configuración",
                   QString("El sistema ahora usará la tasa %1 como referencia de venta.").arg(value));
}

void AdvancedTab::set_appearance(const QString& mode) {
    Theme::set_appearance_mode(mode);
    Theme::update_palette();
    Theme::apply_table_style();
    try {
        context_.save_setting("appearance_mode", mode.toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo guardar la preferencia: %1").arg(e.what()));
        return;
    }
    dialogs().info(this, "Apariencia", QString("Se ha cambiado el modo a: %1").arg(mode));
}

}  // namespace vendara::ui
