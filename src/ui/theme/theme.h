#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QTableView;
class QWidget;

namespace vendara::ui {

// Tells widgets that the palette changed (after Theme::update_palette()).
class ThemeNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The colours of one kind of button.
struct ButtonStyle {
    QString fg_color;     // background
    QString hover_color;  // background under the pointer
    QString text_color;
    QString border_color;  // empty when the button has no border
    int border_width = 0;
};

// Entries and combo boxes share most of their look.
struct InputParams {
    int height = 0;
    int corner_radius = 0;
    int border_width = 0;
    QString fg_color;
    QString border_color;
    QString text_color;
    QString placeholder_text_color;
    QString button_color;        // combo arrow
    QString button_hover_color;  // combo arrow under the pointer
    QFont font;
    QFont dropdown_font;
};

// The one palette and style source of the interface. The tokens are class-level values; the
// mode-following ones change only in update_palette(). The whole look is one application style
// sheet built from the current tokens, so a change of mode re-applies it to every widget at once.
//
// Widgets opt into the shared styles through dynamic properties that the sheet matches:
//   QPushButton[btn="primary|accent|success|danger|warning|secondary|outline|ghost|menu|menu-active"]
//   QLabel[tone="primary|secondary|muted|text|success|danger|warning|info|white"]
//   QFrame[card="card|shadow|panel|accent"]
// Fonts are not part of the sheet: widgets take Theme::font(size, bold).
class Theme {
public:
    // Mode-independent tokens. Each fill carries white text at 4.5:1 or more, hover shades too; the
    // three blues of the actions are distinct hues so a primary, an accent and an info button can
    // be told apart side by side.
    static inline const QString PRIMARY = "#1f6fb2";
    static inline const QString PRIMARY_HOVER = "#185a91";
    static inline const QString ACCENT = "#6f42c1";
    static inline const QString ACCENT_HOVER = "#5a32a3";
    static inline const QString SUCCESS = "#1e8449";
    static inline const QString SUCCESS_HOVER = "#196f3d";
    static inline const QString DANGER = "#c0392b";
    static inline const QString DANGER_HOVER = "#a93226";
    static inline const QString WARNING = "#b35c00";
    static inline const QString WARNING_HOVER = "#974d00";
    static inline const QString INFO = "#0f7b6c";
    static inline const QString INFO_HOVER = "#0b5f54";
    static inline const QString ALERT_SUCCESS_BG = "#064e3b";
    static inline const QString ALERT_DANGER_BG = "#450a0a";
    static inline const QString ALERT_WARNING_BG = "#451a03";
    static inline const QString ALERT_INFO_BG = "#1e3a8a";
    static inline const QString INPUT_BORDER_HOVER = "#3498db";

    // Mode-following tokens; the dark values apply until the first update_palette().
    static inline QString BG_PRIMARY = "#121212";
    static inline QString BG_SECONDARY = "#1e1e1e";
    static inline QString BG_ACCENT = "#252525";
    static inline QString TEXT_PRIMARY = "#ffffff";
    static inline QString TEXT_SECONDARY = "#b0b0b0";
    static inline QString TEXT_MUTED = "#959595";
    static inline QString BORDER = "#333333";
    static inline QString BORDER_STRONG = "#444444";
    // Text in the theme's hues, in the shade that reads at 4.5:1 or more on every surface of the
    // mode (BG_PRIMARY, BG_SECONDARY, BG_ACCENT): totals, prices and the labels' tones use these.
    static inline QString TONE_PRIMARY = "#3498db";
    static inline QString TONE_SUCCESS = "#27ae60";
    static inline QString TONE_WARNING = "#f39c12";
    static inline QString TONE_DANGER = "#ec7063";
    // A disabled button keeps a fill of its own (it must not read as a label), with readable text.
    static inline QString DISABLED_BG = "#3a3a3a";
    static inline QString DISABLED_TEXT = "#a8a8a8";
    static inline QString INPUT_FG_COLOR = "#2a2a2a";
    static inline QString INPUT_BORDER_COLOR = "#333333";

    static inline const QString FONT_FAMILY = "Montserrat";
    static constexpr int FONT_SIZE_SMALL = 11;
    static constexpr int FONT_SIZE_NORMAL = 13;
    static constexpr int FONT_SIZE_LARGE = 18;
    static constexpr int FONT_SIZE_XL = 26;
    static constexpr int FONT_SIZE_XXL = 36;
    static constexpr int CORNER_RADIUS = 12;
    static constexpr int BORDER_WIDTH = 1;
    static constexpr int INPUT_HEIGHT = 45;
    static constexpr int INPUT_BORDER_WIDTH = 2;
    static constexpr int INPUT_CORNER_RADIUS = 10;

    // "System", "Light" or "Dark" (anything else counts as "System"). Does not touch the tokens.
    static void set_appearance_mode(const QString& mode);
    static QString appearance_mode();
    // "Dark" or "Light": the saved mode, with "System" resolved from the desktop's palette.
    static QString resolved_mode();
    static bool is_dark() { return resolved_mode() == "Dark"; }

    // Picks the dark or light values of the mode-following tokens from the current mode and
    // re-applies the application style sheet (when an application exists).
    static void update_palette();
    // The application style sheet for the current tokens.
    static QString style_sheet();
    // Re-applies style_sheet() to the running application; update_palette() calls it.
    static void apply_table_style();

    static ButtonStyle get_button_style(const QString& type = "primary");
    static InputParams get_input_params();
    static InputParams get_combo_params();

    // The per-table half of the table style that a sheet cannot give: rows 40 high, the body in
    // (FONT_FAMILY, 11), headings in (FONT_FAMILY, 11, bold), no frame, no row numbers, whole rows
    // selected. Colours come from the application sheet.
    static void style_table(QTableView* table);

    static void apply_card_style(QWidget* w);
    static void apply_shadow_card(QWidget* w);
    // Transparent, and every label directly inside gets (FONT_FAMILY, 24, bold) in PRIMARY.
    static void apply_header_style(QWidget* w);
    // Places the window at (screen/2 - size/2) with the given size; may be off-screen when larger.
    static void center_window(QWidget* window, int width, int height);
    // The top-left corner center_window uses for a screen of the given size.
    static QPoint centered_origin(QSize screen, int width, int height);

    // The family at a pixel size, as every Part gives sizes.
    static QFont font(int size, bool bold = false, bool italic = false);

    // The contrast ratio of two colours (1 to 21), as the accessibility guidelines define it.
    static double contrast_ratio(const QColor& a, const QColor& b);

    // One text colour the style sheet draws on one background, with the ratio it must reach
    // (4.5, or 3 for large bold text). Built from the same tokens and button styles the sheet
    // uses, for the current mode.
    struct TextPair {
        QString what;
        QString text;
        QString background;
        double minimum = 4.5;
    };
    static QList<TextPair> text_pairs();

    // Sets a dynamic property and re-polishes, so the sheet's matching rule applies at once.
    static void set_role(QWidget* w, const char* property, const QString& value);

    // Emits changed() after update_palette(); widgets that paint icons in token colours listen.
    static ThemeNotifier* notifier();
};

// Registers the Montserrat Regular and Bold files of resources/fonts for this process. True
// when both were taken; the dialog font is then "Montserrat", else "Roboto".
bool register_fonts();
QString ctk_font();


}  // namespace vendara::ui
