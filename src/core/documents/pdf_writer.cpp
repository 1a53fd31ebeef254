/*
 * Draws boxes and text on PDF pages through libharu, turning millimetres measured from the top
 * left into points measured from the bottom left. A current position runs through the calls:
 * `cell` draws at it, first starting a page when the cell would pass the break line, and then
 * moves it right or down. Font, colours and margins are state that later cells read, so they have
 * to be set beforehand. libharu keeps a failure as a status in the document, and `check` turns it
 * into an exception after a group of calls.
 */
#include "documents/pdf_writer.h"

#include <hpdf.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "util/strings.h"

namespace vendara {

namespace {
// A point is 1/72 inch and an inch 25.4 mm, so a width of 80 mm becomes about 226.8 points.
constexpr double PT_PER_MM = 72.0 / 25.4;
// Text starts this far inside a cell's left or right edge.
constexpr double CELL_PADDING_MM = 1.0;
// Lines of borders and rules.
constexpr double LINE_WIDTH_MM = 0.2;

void on_hpdf_error(HPDF_STATUS, HPDF_STATUS, void*) {
    // The error stays recorded in the document; PdfWriter::check reads it after each call
    // and throws on the C++ side, so nothing unwinds through libharu.
}

const char* font_name(FontStyle s) {
    switch (s) {
        case FontStyle::Bold:
            return "Helvetica-Bold";
        case FontStyle::Italic:
            return "Helvetica-Oblique";
        case FontStyle::Regular:
            break;
    }
    return "Helvetica";
}
}  // namespace

struct PdfWriter::Impl {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
};

PdfWriter::PdfWriter(double page_width_mm, double page_height_mm)
    : impl_(new Impl), page_w_(page_width_mm), page_h_(page_height_mm) {
    impl_->doc = HPDF_New(on_hpdf_error, nullptr);
    if (!impl_->doc) {
        delete impl_;
        throw std::runtime_error("libharu: no se pudo crear el documento");
    }
    // The destructor does not run for a constructor that throws, so the document and the Impl are
    // released here before the error goes on.
    try {
        HPDF_SetCompressionMode(impl_->doc, HPDF_COMP_ALL);
        check("SetCompressionMode");
        add_page();
    } catch (...) {
        HPDF_Free(impl_->doc);
        delete impl_;
        throw;
    }
}

PdfWriter::~PdfWriter() {
    HPDF_Free(impl_->doc);
    delete impl_;
}

// Throws the recorded status, with `what` naming the step. One check can cover several libharu
// calls because the status stays until it is reset; it is cleared before the throw so that a later
// check does not report the same failure again.
void PdfWriter::check(const char* what) const {
    HPDF_STATUS err = HPDF_GetError(impl_->doc);
    if (err == HPDF_OK) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, "libharu error 0x%04X (detalle %u) en %s", static_cast<unsigned>(err),
                  static_cast<unsigned>(HPDF_GetErrorDetail(impl_->doc)), what);
    HPDF_ResetError(impl_->doc);
    throw std::runtime_error(buf);
}

// `top` takes effect with the next page, since y_ is left alone here.
void PdfWriter::set_margins(double left, double top, double right) {
    left_ = left;
    top_ = top;
    right_ = right;
    if (x_ < left_) x_ = left_;
}

void PdfWriter::set_auto_page_break(bool on, double bottom_margin) {
    auto_break_ = on;
    break_margin_ = bottom_margin;
}

void PdfWriter::add_page() {
    impl_->page = HPDF_AddPage(impl_->doc);
    check("AddPage");
    HPDF_Page_SetWidth(impl_->page, static_cast<HPDF_REAL>(page_w_ * PT_PER_MM));
    HPDF_Page_SetHeight(impl_->page, static_cast<HPDF_REAL>(page_h_ * PT_PER_MM));
    HPDF_Page_SetLineWidth(impl_->page, static_cast<HPDF_REAL>(LINE_WIDTH_MM * PT_PER_MM));
    check("page setup");
    ++pages_;
    y_ = top_;
    // Later pages leave x_ as it is, so a row that breaks goes on in its column.
    if (pages_ == 1) x_ = left_;
}

void PdfWriter::set_font(FontStyle style, double size_pt) {
    style_ = style;
    size_pt_ = size_pt;
}

void PdfWriter::set_text_color(Rgb c) { text_ = c; }
void PdfWriter::set_fill_color(Rgb c) { fill_ = c; }

double PdfWriter::text_width_mm(const std::string& cp1252) const {
    HPDF_Font font = HPDF_GetFont(impl_->doc, font_name(style_), "WinAnsiEncoding");
    check("GetFont");
    HPDF_TextWidth tw = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(cp1252.data()),
                                            static_cast<HPDF_UINT>(cp1252.size()));
    check("TextWidth");
    // Widths come in thousandths of the font size: 5000 units at 12 pt are 60 pt, about 21.2 mm.
    return tw.width * size_pt_ / 1000.0 / PT_PER_MM;
}

void PdfWriter::line(double x1, double y1, double x2, double y2) {
    HPDF_Page p = impl_->page;
    HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(x1 * PT_PER_MM), static_cast<HPDF_REAL>((page_h_ - y1) * PT_PER_MM));
    HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(x2 * PT_PER_MM), static_cast<HPDF_REAL>((page_h_ - y2) * PT_PER_MM));
    HPDF_Page_Stroke(p);
    check("line");
}

void PdfWriter::cell(double width, double height, std::string_view text, unsigned borders, bool ends_line, Align align,
                     bool fill) {
    // On a 297 mm page with a 5 mm margin the limit is 292: an 8 mm cell at y = 284 still fits,
    // one at 285 goes to a new page.
    if (auto_break_ && y_ + height > page_h_ - break_margin_) {
        double keep_x = x_;
        add_page();
        x_ = keep_x;
    }
    double w = width > 0 ? width : page_w_ - right_ - x_;
    HPDF_Page p = impl_->page;
    auto pt = [](double mm) { return static_cast<HPDF_REAL>(mm * PT_PER_MM); };

    if (fill) {
        HPDF_Page_SetRGBFill(p, fill_.r / 255.0f, fill_.g / 255.0f, fill_.b / 255.0f);
        // libharu places a rectangle by its lower left corner, so the height is subtracted too.
        HPDF_Page_Rectangle(p, pt(x_), pt(page_h_ - y_ - height), pt(w), pt(height));
        if ((borders & border::All) == border::All)
            HPDF_Page_FillStroke(p);
        else
            HPDF_Page_Fill(p);
        check("fill");
    } else if ((borders & border::All) == border::All) {
        HPDF_Page_Rectangle(p, pt(x_), pt(page_h_ - y_ - height), pt(w), pt(height));
        HPDF_Page_Stroke(p);
        check("border");
    }
    // Single sides are drawn after the fill, which would otherwise paint over part of them.
    if ((borders & border::All) != border::All) {
        if (borders & border::Left) line(x_, y_, x_, y_ + height);
        if (borders & border::Top) line(x_, y_, x_ + w, y_);
        if (borders & border::Right) line(x_ + w, y_, x_ + w, y_ + height);
        if (borders & border::Bottom) line(x_, y_ + height, x_ + w, y_ + height);
    }

    if (!text.empty()) {
        std::string encoded = utf8_to_cp1252(text);
        double tw = text_width_mm(encoded);
        double tx = x_ + CELL_PADDING_MM;
        if (align == Align::Right)
            tx = x_ + w - CELL_PADDING_MM - tw;
        else if (align == Align::Center)
            tx = x_ + (w - tw) / 2;
        // Baseline a little below the middle, so capitals sit centred in the box.
        double size_mm = size_pt_ / PT_PER_MM;
        // A 10 mm cell at y = 20 with 12 pt text (4.23 mm) gets its baseline at 25 + 1.27 = 26.27
        // mm.
        double baseline = y_ + height / 2 + 0.3 * size_mm;
        HPDF_Font font = HPDF_GetFont(impl_->doc, font_name(style_), "WinAnsiEncoding");
        check("GetFont");
        HPDF_Page_BeginText(p);
        HPDF_Page_SetFontAndSize(p, font, static_cast<HPDF_REAL>(size_pt_));
        // Glyphs are painted with the fill colour, which a filled background has just changed.
        HPDF_Page_SetRGBFill(p, text_.r / 255.0f, text_.g / 255.0f, text_.b / 255.0f);
        HPDF_Page_TextOut(p, pt(tx), pt(page_h_ - baseline), encoded.c_str());
        HPDF_Page_EndText(p);
        check("text");
    }

    // Without `ends_line` y_ stays put, so a row of such cells needs an `ln`, and that height sets
    // the distance between rows.
    if (ends_line) {
        x_ = left_;
        y_ += height;
    } else {
        x_ += w;
    }
}

void PdfWriter::ln(double height) {
    x_ = left_;
    y_ += height;
}

void PdfWriter::save(const std::filesystem::path& file) {
    HPDF_SaveToFile(impl_->doc, file.c_str());
    check("SaveToFile");
}

}  // namespace vendara
