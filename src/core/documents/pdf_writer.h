#pragma once
#include <filesystem>
#include <string_view>

namespace vendara {

enum class FontStyle { Regular, Bold, Italic };
enum class Align { Left, Center, Right };

// Sides of a cell that get a line; combine with |.
namespace border {
inline constexpr unsigned None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A page-flow PDF writer over libharu with every measure in millimetres and the built-in
// Helvetica fonts (not embedded, WinAnsi encoding). Text is laid out in cells: a box of a
// width and height at the current position, after which the position moves right, or to
// the left margin of the next line when the cell ends its line. A cell that would cross the
// page-break line starts a new page of the same size first.
//
// Texts are UTF-8; a character the WinAnsi encoding cannot hold prints as "?".
// Every libharu failure is thrown as std::runtime_error.
class PdfWriter {
public:
    // The first page is added at once. Margins default to 10 mm left, top and right; the
    // automatic page break to 5 mm above the bottom edge.
    PdfWriter(double page_width_mm, double page_height_mm);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    void set_margins(double left, double top, double right);
    void set_auto_page_break(bool on, double bottom_margin);
    void add_page();

    void set_font(FontStyle style, double size_pt);
    void set_text_color(Rgb c);
    void set_fill_color(Rgb c);

    // width 0: up to the right margin.
    void cell(double width, double height, std::string_view text = {}, unsigned borders = border::None,
              bool ends_line = false, Align align = Align::Left, bool fill = false);
    // A line break of `height`: back to the left margin, `height` further down.
    void ln(double height);

    double x() const { return x_; }
    double y() const { return y_; }
    int page_count() const { return pages_; }

    void save(const std::filesystem::path& file);

private:
    struct Impl;
    void check(const char* what) const;
    double text_width_mm(const std::string& cp1252) const;
    void line(double x1, double y1, double x2, double y2);

    Impl* impl_;
    double page_w_, page_h_;
    double left_ = 10, top_ = 10, right_ = 10;
    bool auto_break_ = true;
    double break_margin_ = 5;
    double x_ = 10, y_ = 10;
    int pages_ = 0;
    FontStyle style_ = FontStyle::Regular;
    double size_pt_ = 12;
    Rgb text_{}, fill_{};
};

}  // namespace vendara
