/*
 * Holds the application's look: its light and dark colours, the palette and style sheet made from
 * them, its fonts, and helpers that style widgets and place windows. Choosing a mode only stores a
 * word; update_palette() turns it into colours, applies the palette and sheet, and then signals
 * listeners. Widgets get their rules through dynamic properties such as btn, card and tone, which
 * set_role() changes. The colours are shared by the whole program, so whatever reads them sees the
 * mode of the last update.
 */
#include "theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QTableView>
#include <QPalette>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QWidget>
#include <cmath>
#include <utility>

#include "settings/app_paths.h"
#include "theme/icon_factory.h"

namespace vendara::ui {

namespace {

// The mode as it was chosen, which may be "System"; resolved_mode() turns that into Light or Dark.
QString& mode_ref() {
    static QString m = "System";
    return m;
}

// The desktop's own palette, captured before the theme replaces the application palette.
const QPalette& platform_palette() {
    // Read at the first call and kept for the run. That call has to come before
    // apply_table_style() sets the application's palette, or "System" would be judged by the
    // theme's own colours.
    static const QPalette p = QGuiApplication::palette();
    return p;
}

QString& ctk_font_ref() {
    static QString f = "Roboto";
    return f;
}

// Small images the sheet needs (check mark, combo arrow), written once per colour.
QString sheet_image(const QString& name, int size, const QString& color) {
    QPixmap pm = icons().pixmap(name, size, color);
    // Callers test for the empty path and then leave the image out of the sheet.
    if (pm.isNull()) return {};
    QString dir = QDir::tempPath() + "/vendara-theme-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    // Colour and size are part of the name: a white check mark at 14 becomes check-ffffff-14.png,
    // and another colour gets its own file.
    QString path = dir + "/" + name + "-" + QString(color).remove('#') + "-" + QString::number(size) + ".png";
    if (!QFile::exists(path)) pm.save(path, "PNG");
    return path;
}

// Writes the normal, hover, pressed and disabled rules of one kind. Chained arg() calls fill the
// lowest numbers still open: the four strings take %1 to %4, the radius %5 and the last three
// strings %6 to %8, so the order of the calls must match the text.
QString button_rule(const QString& kind, const ButtonStyle& s) {
    QString border = s.border_width > 0 ? QString("%1px solid %2").arg(s.border_width).arg(s.border_color) : "none";
    return QString(
               "QPushButton[btn=\"%1\"] { background-color: %2; color: %3; border: %4; border-radius: %5px;"
               " padding: 4px 12px; }\n"
               "QPushButton[btn=\"%1\"]:hover { background-color: %6; }\n"
               "QPushButton[btn=\"%1\"]:pressed { background-color: %6; }\n"
               "QPushButton[btn=\"%1\"]:disabled { background-color: %7; color: %8; border: none; }\n")
        .arg(kind, s.fg_color, s.text_color, border)
        .arg(Theme::INPUT_CORNER_RADIUS)
        .arg(s.hover_color, Theme::DISABLED_BG, Theme::DISABLED_TEXT);
}

}  // namespace

void Theme::set_appearance_mode(const QString& mode) {
    // Case counts: "dark" matches neither word and becomes "System". Nothing on screen changes
    // until update_palette() runs.
    mode_ref() = (mode == "Light" || mode == "Dark") ? mode : QString("System");
}

QString Theme::appearance_mode() { return mode_ref(); }

QString Theme::resolved_mode() {
    if (mode_ref() != "System") return mode_ref();
    // Lightness runs from 0 to 255. A desktop window colour of #1e1e1e has 30 and counts as Dark;
    // #f0f0f0 has 240 and counts as Light.
    return platform_palette().color(QPalette::Window).lightness() < 128 ? "Dark" : "Light";
}

// Contrast as WCAG defines it. Black and white give (1 + 0.05) / (0 + 0.05) = 21 and equal colours
// give 1. The swap puts the lighter colour on top, so the order of the arguments does not matter.
double Theme::contrast_ratio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB gamma, as the weights below apply to linear light.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Lists text and background pairs in the colours now in force, so checking both modes takes an
// update_palette() and a call for each. The 57 rows are 28 for texts on surfaces, 12 for filled
// buttons, 5 for the outline button, 6 for white on fills and 6 single ones. Nothing ties them to
// style_sheet(): a new colour pair there needs its row added here by hand.
QList<Theme::TextPair> Theme::text_pairs() {
    QList<TextPair> out;
    const QList<QPair<QString, QString>> surfaces = {{"BG_PRIMARY", BG_PRIMARY},
                                                     {"BG_SECONDARY", BG_SECONDARY},
                                                     {"BG_ACCENT", BG_ACCENT},
                                                     {"INPUT_FG_COLOR", INPUT_FG_COLOR}};
    const QList<QPair<QString, QString>> texts = {
        {"TEXT_PRIMARY", TEXT_PRIMARY}, {"TEXT_SECONDARY", TEXT_SECONDARY}, {"TEXT_MUTED", TEXT_MUTED},
        {"TONE_PRIMARY", TONE_PRIMARY}, {"TONE_SUCCESS", TONE_SUCCESS},     {"TONE_WARNING", TONE_WARNING},
        {"TONE_DANGER", TONE_DANGER}};
    for (const auto& [tn, tc] : texts)
        for (const auto& [sn, sc] : surfaces) out.append({tn + " on " + sn, tc, sc, 4.5});
    // White on every filled surface of the sheet: buttons, the active menu entry, headings, tabs,
    // selections, the coloured band.
    for (const char* kind : {"primary", "accent", "success", "danger", "warning", "secondary"}) {
        const ButtonStyle b = get_button_style(kind);
        out.append({QString("button %1").arg(kind), b.text_color, b.fg_color, 4.5});
        out.append({QString("button %1 hover").arg(kind), b.text_color, b.hover_color, 4.5});
    }
    const ButtonStyle outline = get_button_style("outline");
    // The outline button has a transparent fill, so its text is paired with the surfaces it may
    // lie on.
    for (const auto& [sn, sc] : surfaces) out.append({"button outline on " + sn, outline.text_color, sc, 4.5});
    out.append({"button outline hover", outline.text_color, outline.hover_color, 4.5});
    for (const auto& [name, fill] : QList<QPair<QString, QString>>{{"PRIMARY", PRIMARY},
                                                                   {"PRIMARY_HOVER", PRIMARY_HOVER},
                                                                   {"ACCENT", ACCENT},
                                                                   {"ACCENT_HOVER", ACCENT_HOVER},
                                                                   {"INFO", INFO},
                                                                   {"INFO_HOVER", INFO_HOVER}})
        out.append({"white on " + name, "#ffffff", fill, 4.5});
    out.append({"disabled button", DISABLED_TEXT, DISABLED_BG, 4.5});
    out.append({"plain button", TEXT_PRIMARY, BG_ACCENT, 4.5});
    // The ghost button is transparent as well; BG_ACCENT is its fill under the mouse.
    out.append({"ghost button", TEXT_SECONDARY, BG_ACCENT, 4.5});
    out.append({"toggle button hover", TEXT_SECONDARY, BORDER, 4.5});
    out.append({"segment hover", TEXT_PRIMARY, BORDER, 4.5});
    out.append({"placeholder", TEXT_MUTED, INPUT_FG_COLOR, 4.5});
    return out;
}

void Theme::update_palette() {
    // Captures the desktop's palette before apply_table_style() replaces it, even in Light or Dark
    // mode, so that a later change to "System" can still tell what the desktop uses.
    if (qApp) (void)platform_palette();
    const bool dark = is_dark();
    BG_PRIMARY = dark ? "#121212" : "#f8f9fa";
    BG_SECONDARY = dark ? "#1e1e1e" : "#ffffff";
    BG_ACCENT = dark ? "#252525" : "#f1f3f5";
    TEXT_PRIMARY = dark ? "#ffffff" : "#212529";
    TEXT_SECONDARY = dark ? "#b0b0b0" : "#495057";
    TEXT_MUTED = dark ? "#959595" : "#626a72";
    BORDER = dark ? "#333333" : "#dee2e6";
    BORDER_STRONG = dark ? "#444444" : "#ced4da";
    // Tones are text colours, so each mode has its own shade: the blue is #3498db on dark surfaces
    // and the deeper #1e72aa on light ones.
    TONE_PRIMARY = dark ? "#3498db" : "#1e72aa";
    TONE_SUCCESS = dark ? "#27ae60" : "#1c7d45";
    TONE_WARNING = dark ? "#f39c12" : "#9a6108";
    TONE_DANGER = dark ? "#ec7063" : "#c0392b";
    DISABLED_BG = dark ? "#3a3a3a" : "#ced4da";
    DISABLED_TEXT = dark ? "#a8a8a8" : "#495057";
    INPUT_FG_COLOR = dark ? "#2a2a2a" : "#ffffff";
    INPUT_BORDER_COLOR = dark ? "#333333" : "#dee2e6";
    // The palette and sheet are built from the colours above, and the signal comes last, so
    // listeners find everything already up to date.
    apply_table_style();
    emit notifier()->changed();
}

void Theme::apply_table_style() {
    // Without a QApplication the colours are still set, but there are no widgets to style.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The palette serves what a sheet cannot reach: placeholders, native scroll bars, dialogs.
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(BG_PRIMARY));
    pal.setColor(QPalette::WindowText, QColor(TEXT_PRIMARY));
    pal.setColor(QPalette::Base, QColor(INPUT_FG_COLOR));
    pal.setColor(QPalette::AlternateBase, QColor(BG_ACCENT));
    pal.setColor(QPalette::Text, QColor(TEXT_PRIMARY));
    pal.setColor(QPalette::PlaceholderText, QColor(TEXT_MUTED));
    pal.setColor(QPalette::Button, QColor(BG_ACCENT));
    pal.setColor(QPalette::ButtonText, QColor(TEXT_PRIMARY));
    pal.setColor(QPalette::Highlight, QColor(ACCENT));
    pal.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    pal.setColor(QPalette::ToolTipBase, QColor(BG_SECONDARY));
    pal.setColor(QPalette::ToolTipText, QColor(TEXT_PRIMARY));
    pal.setColor(QPalette::Mid, QColor(BORDER));
    pal.setColor(QPalette::Dark, QColor(BORDER_STRONG));
    pal.setColor(QPalette::Light, QColor(BG_SECONDARY));
    // setColor() without a group writes all groups, so the disabled shades have to come after the
    // calls above.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(TEXT_MUTED));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(TEXT_MUTED));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(TEXT_MUTED));
    app->setPalette(pal);
    app->setStyleSheet(style_sheet());
}

// Builds the whole sheet as text from the current colours; it has to be built again after they
// change. A rule with a property, such as QLabel[tone="muted"], outranks the bare QLabel rule.
// Between rules of equal weight the later one wins, so moving a block can change the look.
QString Theme::style_sheet() {
    QString s;
    s += QString("QMainWindow, QDialog { background-color: %1; }\n").arg(BG_PRIMARY);
    s += QString("QWidget[window=\"module\"] { background-color: %1; }\n").arg(BG_PRIMARY);
    s += QString("QLabel { color: %1; background: transparent; }\n").arg(TEXT_PRIMARY);
    s += QString("QToolTip { background-color: %1; color: %2; border: 1px solid %3; }\n")
             .arg(BG_SECONDARY, TEXT_PRIMARY, BORDER);

    // Label tones.
    const QList<QPair<QString, QString>> tones = {
        {"primary", TONE_PRIMARY}, {"secondary", TEXT_SECONDARY}, {"muted", TEXT_MUTED},
        {"text", TEXT_PRIMARY},    {"success", TONE_SUCCESS},     {"danger", TONE_DANGER},
        {"warning", TONE_WARNING}, {"info", TONE_PRIMARY},        {"white", "#ffffff"}};
    for (const auto& [tone, color] : tones) s += QString("QLabel[tone=\"%1\"] { color: %2; }\n").arg(tone, color);

    // Frames.
    s += QString("QFrame[card=\"card\"] { background-color: %1; border: %2px solid %3; border-radius: %4px; }\n")
             .arg(BG_SECONDARY)
             .arg(BORDER_WIDTH)
             .arg(BORDER)
             .arg(CORNER_RADIUS);
    s += QString("QFrame[card=\"shadow\"] { background-color: %1; border: 2px solid %2; border-radius: %3px; }\n")
             .arg(BG_SECONDARY, ACCENT)
             .arg(CORNER_RADIUS);
    s += QString("QFrame[card=\"login\"] { background-color: %1; border: 1px solid %2; border-radius: 20px; }\n")
             .arg(BG_SECONDARY, BORDER);
    s += QString("QFrame[card=\"panel\"] { background-color: %1; border: 1px solid %2; border-radius: 0px; }\n")
             .arg(BG_PRIMARY, BORDER);
    s += QString("QFrame[card=\"content\"] { background-color: %1; border: 1px solid %2; border-radius: 15px; }\n")
             .arg(BG_ACCENT, BORDER);
    s += QString("QFrame[card=\"accent\"] { background-color: %1; border: 1px solid %2; border-radius: 10px; }\n")
             .arg(BG_ACCENT, BORDER);
    s += QString("QFrame[card=\"band\"] { background-color: %1; border: none; border-radius: 15px; }\n").arg(PRIMARY);
    s += QString("QFrame[card=\"rule\"] { background-color: %1; border: none; }\n").arg(BORDER);
    s += QString("QFrame[card=\"rule-strong\"] { background-color: %1; border: none; }\n").arg(BORDER_STRONG);
    s += QString("QWidget[card=\"page\"] { background-color: %1; }\n").arg(BG_PRIMARY);
    s += QString("QFrame[card=\"welcome\"] { background-color: %1; border: none; border-radius: 14px; }\n").arg(BG_PRIMARY);
    s += "QWidget[card=\"transparent\"] { background: transparent; }\n";

    // Buttons: a plain one (dialogs), then the kinds.
    s += QString(
             "QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
             " padding: 6px 16px; }\n"
             "QPushButton:hover { border-color: %4; }\n"
             "QPushButton:disabled { background-color: %5; color: %6; border-color: %5; }\n")
             .arg(BG_ACCENT, TEXT_PRIMARY, BORDER_STRONG, INPUT_BORDER_HOVER, DISABLED_BG, DISABLED_TEXT);
    // These rules weigh the same as the gate rule below, which wins by standing after them. It
    // names :hover and :pressed too, because a kind's own :hover rule would outrank a gate rule
    // without a state.
    for (const char* kind : {"primary", "accent", "success", "danger", "warning", "secondary", "outline"})
        s += button_rule(kind, get_button_style(kind));
    // Ghost and toggle are written out here because get_button_style() does not know them and
    // would answer with the primary style.
    s += button_rule("ghost", {"transparent", BG_ACCENT, TEXT_SECONDARY, BORDER, 2});
    s += button_rule("toggle", {BG_ACCENT, BORDER, TEXT_SECONDARY, {}, 0});
    // A control the user may not use but a supervisor may approve: greyed like a disabled one,
    // still pressable (support/permission_gate.h).
    s += QString("QPushButton[gate=\"approval\"], QPushButton[gate=\"approval\"]:hover,"
                 " QPushButton[gate=\"approval\"]:pressed { background-color: %1; color: %2; border: none; }\n")
             .arg(DISABLED_BG, DISABLED_TEXT);
    // arg() fills all places with the same number at once, so one radius serves both menu kinds.
    // The compact rule further down weighs the same as these and overrides their padding and
    // alignment by coming later.
    s += QString(
             "QPushButton[btn=\"menu\"] { background-color: transparent; color: %1; border: none;"
             " border-radius: %2px; text-align: left; padding: 0px 12px; }\n"
             "QPushButton[btn=\"menu\"]:hover { background-color: %3; }\n"
             "QPushButton[btn=\"menu-active\"] { background-color: %4; color: #ffffff; border: none;"
             " border-radius: %2px; text-align: left; padding: 0px 12px; }\n"
             "QPushButton[btn=\"menu-active\"]:hover { background-color: %5; }\n")
             .arg(TEXT_SECONDARY)
             .arg(INPUT_CORNER_RADIUS)
             .arg(BG_ACCENT, PRIMARY, PRIMARY_HOVER);
    // Icon-only variants of the collapsed sidebar: centred, no side padding.
    s += "QPushButton[compact=\"true\"] { padding: 0px; text-align: center; }\n";
    // A chosen segment under the mouse matches the hover, checked and combined rules. The combined
    // one is the most specific, so the segment shows PRIMARY_HOVER and not the BORDER of a plain
    // hover.
    s += QString(
             "QPushButton[btn=\"segment\"] { background-color: %1; color: %2; border: none; border-radius: 6px;"
             " padding: 6px 18px; }\n"
             "QPushButton[btn=\"segment\"]:hover { background-color: %3; }\n"
             "QPushButton[btn=\"segment\"]:checked { background-color: %4; color: #ffffff; }\n"
             "QPushButton[btn=\"segment\"]:checked:hover { background-color: %5; }\n"
             "QFrame[card=\"segmented\"] { background-color: %1; border: none; border-radius: 8px; }\n")
             .arg(BG_ACCENT, TEXT_PRIMARY, BORDER, PRIMARY, PRIMARY_HOVER);

    // Entries and combo boxes.
    s += QString(
             "QLineEdit { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
             " padding: 0px 10px; selection-background-color: %6; selection-color: #ffffff; }\n"
             "QLineEdit:hover, QLineEdit:focus { border-color: %7; }\n"
             "QLineEdit:disabled { color: %8; }\n")
             .arg(INPUT_FG_COLOR, TEXT_PRIMARY)
             .arg(INPUT_BORDER_WIDTH)
             .arg(INPUT_BORDER_COLOR)
             .arg(INPUT_CORNER_RADIUS)
             .arg(ACCENT, INPUT_BORDER_HOVER, TEXT_MUTED);
    QString arrow = sheet_image("chevron-down", 16, "#ffffff");
    s += QString(
             "QComboBox { background-color: %1; color: %2; border: %3px solid %4; border-radius: %5px;"
             " padding: 0px 10px; }\n"
             "QComboBox:hover { border-color: %6; }\n"
             "QComboBox::drop-down { subcontrol-origin: border; width: 32px; border: none; background-color: %7;"
             " border-top-right-radius: %8px; border-bottom-right-radius: %8px; }\n"
             "QComboBox::drop-down:hover { background-color: %9; }\n")
             .arg(INPUT_FG_COLOR, TEXT_PRIMARY)
             .arg(INPUT_BORDER_WIDTH)
             .arg(INPUT_BORDER_COLOR)
             .arg(INPUT_CORNER_RADIUS)
             .arg(INPUT_BORDER_HOVER, ACCENT)
             .arg(INPUT_CORNER_RADIUS - 2)
             .arg(ACCENT_HOVER);
    // Without a drawn arrow the rule is left out, as url() would have no file to name.
    if (!arrow.isEmpty()) s += QString("QComboBox::down-arrow { image: url(%1); width: 16px; height: 16px; }\n").arg(arrow);
    s += QString("QComboBox QAbstractItemView { background-color: %1; color: %2; selection-background-color: %3;"
                 " selection-color: #ffffff; border: 1px solid %4; }\n")
             .arg(BG_SECONDARY, TEXT_PRIMARY, ACCENT, BORDER);

    // Check boxes.
    QString check = sheet_image("check", 14, "#ffffff");
    // %5 takes a whole declaration or nothing: without the image, a ticked box still shows by its
    // PRIMARY fill.
    s += QString(
             "QCheckBox { color: %1; spacing: 8px; background: transparent; }\n"
             "QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %2; border-radius: 5px;"
             " background-color: %3; }\n"
             "QCheckBox::indicator:hover { border-color: %4; }\n"
             "QCheckBox::indicator:checked { background-color: %4; border-color: %4; %5 }\n")
             .arg(TEXT_SECONDARY, BORDER_STRONG, INPUT_FG_COLOR, PRIMARY,
                  check.isEmpty() ? QString() : QString("image: url(%1);").arg(check));

    // Scroll areas are see-through; their bars stay the native ones.
    s += "QScrollArea { background: transparent; border: none; }\n";
    // The viewport is a widget of its own with its own background, so it needs a rule besides the
    // scroll area's.
    s += "QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }\n";

    // Tables.
    s += QString(
             "QTableView, QTreeView, QListView { background-color: %1; alternate-background-color: %1; color: %2;"
             " border: none; gridline-color: %3; selection-background-color: %4; selection-color: #ffffff; }\n"
             "QHeaderView { background-color: %1; border: none; }\n"
             "QHeaderView::section { background-color: %5; color: #ffffff; border: none; padding: 10px;"
             " font-weight: bold; }\n"
             "QHeaderView::section:hover { background-color: %6; }\n"
             "QTableCornerButton::section { background-color: %5; border: none; }\n")
             .arg(BG_SECONDARY, TEXT_PRIMARY, BORDER, ACCENT, PRIMARY, PRIMARY_HOVER);

    // Tabs and menus (the tray menu, context menus).
    s += QString(
             "QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 4px; }\n"
             "QMenu::item { padding: 6px 20px; border-radius: 4px; }\n"
             "QMenu::item:selected { background-color: %4; color: #ffffff; }\n")
             .arg(BG_SECONDARY, TEXT_PRIMARY, BORDER, PRIMARY);
    // Hover and selected weigh the same, so the selected rule stands last to keep the open tab in
    // PRIMARY under the mouse.
    s += QString(
             "QTabWidget::pane { border: 1px solid %1; border-radius: 8px; }\n"
             "QTabBar::tab { background-color: %2; color: %3; padding: 8px 18px; border: none; }\n"
             "QTabBar::tab:hover { background-color: %1; }\n"
             "QTabBar::tab:selected { background-color: %4; color: #ffffff; }\n")
             .arg(BORDER, BG_ACCENT, TEXT_PRIMARY, PRIMARY);
    return s;
}

// The fields are fill, hover fill, text, border colour and border width. "primary" has no test of
// its own: it reaches the last line like any unknown name, so a misspelt type gives a primary
// button.
ButtonStyle Theme::get_button_style(const QString& type) {
    if (type == "accent") return {ACCENT, ACCENT_HOVER, "#ffffff", {}, 0};
    if (type == "success") return {SUCCESS, SUCCESS_HOVER, "#ffffff", {}, 0};
    if (type == "danger") return {DANGER, DANGER_HOVER, "#ffffff", {}, 0};
    if (type == "warning") return {WARNING, WARNING_HOVER, "#ffffff", {}, 0};
    // A light fill in both modes, so its text stays dark in both.
    if (type == "secondary") return {"#e2e8f0", "#cbd5e1", "#212529", {}, 0};
    if (type == "outline") return {"transparent", BG_ACCENT, TONE_PRIMARY, ACCENT, 1};
    return {PRIMARY, PRIMARY_HOVER, "#ffffff", {}, 0};
}

InputParams Theme::get_input_params() {
    InputParams p;
    p.height = INPUT_HEIGHT;
    p.corner_radius = INPUT_CORNER_RADIUS;
    p.border_width = INPUT_BORDER_WIDTH;
    p.fg_color = INPUT_FG_COLOR;
    p.border_color = INPUT_BORDER_COLOR;
    p.text_color = TEXT_PRIMARY;
    p.placeholder_text_color = TEXT_MUTED;
    p.font = font(13);
    p.dropdown_font = font(13);
    return p;
}

// Starts from the entry's values and replaces what differs, so a change to the shared input sizes
// and colours reaches combo boxes too.
InputParams Theme::get_combo_params() {
    InputParams p = get_input_params();
    p.button_color = ACCENT;
    p.button_hover_color = ACCENT_HOVER;
    p.placeholder_text_color.clear();
    p.font = font(12);
    p.dropdown_font = font(12);
    return p;
}

// Qt matches property selectors when a widget is polished, so changing the property alone would
// leave the old look. Taking the style off and putting it on again makes the sheet's rules match
// afresh. A null widget is ignored.
void Theme::set_role(QWidget* w, const char* property, const QString& value) {
    if (!w) return;
    w->setProperty(property, value);
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

void Theme::style_table(QTableView* table) {
    if (!table) return;
    table->setFrameShape(QFrame::NoFrame);
    table->setFont(font(11));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    // The vertical header still decides the row heights while hidden: 40 pixels each, whatever the
    // cells hold.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->horizontalHeader()->setFont(font(11, true));
    table->horizontalHeader()->setHighlightSections(false);
}

void Theme::apply_card_style(QWidget* w) { set_role(w, "card", "card"); }
void Theme::apply_shadow_card(QWidget* w) { set_role(w, "card", "shadow"); }

void Theme::apply_header_style(QWidget* w) {
    if (!w) return;
    set_role(w, "card", "transparent");
    // Only labels that are direct children at this moment are styled, so this has to be called
    // after they are added; labels in nested frames keep their look.
    for (QLabel* l : w->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        l->setFont(font(24, true));
        set_role(l, "tone", "primary");
    }
}

// Half the screen less half the window, each half rounded down by itself. An 800 by 600 window on
// 1366 by 768 starts at 683 - 400 = 283 and 384 - 300 = 84. A window larger than the screen gets a
// negative origin: 1600 wide on 1366 gives -117.
QPoint Theme::centered_origin(QSize screen, int width, int height) {
    auto half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };  // rounded down
    return {half(screen.width()) - half(width), half(screen.height()) - half(height)};
}

void Theme::center_window(QWidget* window, int width, int height) {
    if (!window) return;
    // Delivers pending events before the screen is read, so other handlers can run inside this
    // call.
    QCoreApplication::processEvents();
    // With no screen at all, the area becomes the window's own size and the window goes to 0, 0.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The free part of the screen (without panels and task bars).
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    window->resize(width, height);
    window->move(area.topLeft() + centered_origin(area.size(), width, height));
}

QFont Theme::font(int size, bool bold, bool italic) {
    QFont f(FONT_FAMILY);
    // Sizes are in pixels, not points, like the measures in the style sheet.
    f.setPixelSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// One object for the whole program, created at the first call; callers must not delete it.
ThemeNotifier* Theme::notifier() {
    static ThemeNotifier n;
    return &n;
}

// Both files have to load for Montserrat to be used; if either fails, ctk_font() answers "Roboto"
// and the result is false. The second file is tried even when the first fails.
bool register_fonts() {
    bool ok = true;
    for (const char* file : {"resources/fonts/Montserrat-Regular.ttf", "resources/fonts/Montserrat-Bold.ttf"}) {
        QString path = QString::fromStdString(vendara::resource_path(file).string());
        if (QFontDatabase::addApplicationFont(path) < 0) ok = false;
    }
    ctk_font_ref() = ok ? "Montserrat" : "Roboto";
    return ok;
}

QString ctk_font() { return ctk_font_ref(); }

}  // namespace vendara::ui
