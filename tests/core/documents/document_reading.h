#pragma once
// Reading documents back with the real tools (poppler, unzip) and the common fixture of the
// document tests: a desktop in a temporary folder, a fixed clock and a print service whose
// log goes to a file of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "documents/document_folder.h"
#include "documents/print_service.h"
#include "support/fixed_clock.h"
#include "support/pdf_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "util/clock.h"
#include "util/log.h"

namespace vendara::test {

namespace fs = std::filesystem;

inline std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Standard output of a command; fails the test when it does not exit with 0.
inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << cmd;
    return out;
}

inline int pdf_pages(const fs::path& pdf) {
    std::smatch m;
    std::string info = run("pdfinfo " + shell_quote(pdf.string()));
    return std::regex_search(info, m, std::regex(R"re(Pages:\s+(\d+))re")) ? std::stoi(m[1]) : -1;
}

struct SizeMm {
    double w = 0, h = 0;
};
// The page's size in millimetres as pdfinfo reports it in points.
inline SizeMm pdf_page_size_mm(const fs::path& pdf, int page) {
    std::string p = std::to_string(page);
    std::string info = run("pdfinfo -f " + p + " -l " + p + " " + shell_quote(pdf.string()));
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("Page\\s+" + p + R"re( size:\s+([\d.]+) x ([\d.]+) pts)re"))) return {};
    return {std::stod(m[1]) / 72 * 25.4, std::stod(m[2]) / 72 * 25.4};
}

struct PdfFont {
    std::string name, type, encoding;
    bool embedded = true;
};
inline std::vector<PdfFont> pdf_fonts(const fs::path& pdf) {
    std::vector<PdfFont> fonts;
    std::string out = run("pdffonts " + shell_quote(pdf.string()));
    std::regex line(R"re((\S+)\s+(Type 1|TrueType|Type 3|CID \S+)\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no))re");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        fonts.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4] == "yes"});
    return fonts;
}

// One piece of text as pdftohtml -xml places it, with its style and colour.
struct PdfRun {
    int page = 0;
    std::string text, color;
    bool bold = false, italic = false;
};
inline std::vector<PdfRun> pdf_runs(const fs::path& pdf) {
    std::string xml = run("pdftohtml -xml -i -stdout -q " + shell_quote(pdf.string()));
    std::vector<std::pair<std::string, std::string>> colors;
    std::regex fs_re(R"re(<fontspec id="(\d+)" size="([\d.]+)" family="([^"]+)" color="([^"]+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), fs_re), end; it != end; ++it)
        colors.push_back({(*it)[1], (*it)[4]});
    std::vector<PdfRun> runs;
    std::regex page_re(R"re(<page number="(\d+)")re");
    std::regex text_re(R"re(<text [^>]*font="(\d+)"[^>]*>(.*?)</text>)re");
    std::vector<std::pair<size_t, int>> pages;
    for (std::sregex_iterator it(xml.begin(), xml.end(), page_re), end; it != end; ++it)
        pages.push_back({static_cast<size_t>(it->position()), std::stoi((*it)[1])});
    for (std::sregex_iterator it(xml.begin(), xml.end(), text_re), end; it != end; ++it) {
        PdfRun r;
        for (auto& [pos, n] : pages)
            if (pos < static_cast<size_t>(it->position())) r.page = n;
        std::string inner = (*it)[2];
        r.bold = inner.find("<b>") != std::string::npos;
        r.italic = inner.find("<i>") != std::string::npos;
        r.text = std::regex_replace(inner, std::regex("<[^>]+>"), "");
        r.text = std::regex_replace(r.text, std::regex("&amp;"), "&");
        for (auto& [id, color] : colors)
            if (id == (*it)[1]) r.color = color;
        runs.push_back(r);
    }
    return runs;
}
// The first run whose text starts with `prefix`.
inline std::optional<PdfRun> find_run(const std::vector<PdfRun>& runs, const std::string& prefix) {
    for (const PdfRun& r : runs)
        if (r.text.rfind(prefix, 0) == 0) return r;
    return std::nullopt;
}

// "#rrggbb" colours equal within 1 per channel: the PDF holds colours as decimal fractions.
inline ::testing::AssertionResult same_color(const std::string& actual, const std::string& expected) {
    if (actual.size() == 7 && expected.size() == 7) {
        bool near = true;
        for (int i = 1; i < 7; i += 2)
            near = near && std::abs(std::stoi(actual.substr(i, 2), nullptr, 16) -
                                    std::stoi(expected.substr(i, 2), nullptr, 16)) <= 1;
        if (near) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour " << actual << " is not " << expected;
}

// Fails unless every text appears in `haystack`, each after the previous one.
inline ::testing::AssertionResult appear_in_order(const std::string& haystack, const std::vector<std::string>& texts) {
    size_t pos = 0;
    for (const std::string& t : texts) {
        size_t at = haystack.find(t, pos);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << t << "\" not found after offset " << pos << " in:\n"
                                                 << haystack;
        pos = at + t.size();
    }
    return ::testing::AssertionSuccess();
}

// A member of a zip file (an .xlsx), through unzip -p.
inline std::string zip_member(const fs::path& zip, const std::string& member) {
    return run("unzip -p " + shell_quote(zip.string()) + " " + shell_quote(member));
}

// Every regular file below `dir`.
inline std::vector<fs::path> files_below(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path());
    return out;
}

// USERPROFILE points at a temporary profile, "now" is 05/03/2026 14:07:09, the log goes to
// the temporary folder, and every finished job is recorded.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogger::set_console(false);
        AppLogger::setup_logger(tmp_.path() / "Logs");
        profile_.emplace("USERPROFILE", (tmp_.path() / "perfil").string());
        set_at(2026, 3, 5, 14, 7, 9);
        printer_.set_on_finished([this](const DocumentResult& r) {
            std::lock_guard lock(mutex_);
            finished_.push_back(r);
        });
    }
    void TearDown() override {
        printer_.wait_idle();
        set_clock(nullptr);
        profile_.reset();
    }
    void set_at(int y, int mo, int d, int h, int mi, int s) {
        set_clock(std::make_shared<FixedClock>(local_time(y, mo, d, h, mi, s)));
    }
    fs::path root() const { return tmp_.path() / "perfil" / "Desktop" / "Vodarav_UDE_Vari"; }
    std::string log_text() const { return read_text(AppLogger::current_file()); }
    // Waits for the job and expects it to have written its file.
    fs::path written(const DocumentJob& job) {
        DocumentResult r = job.get();
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(fs::is_regular_file(r.path)) << r.path;
        return r.path;
    }
    std::vector<DocumentResult> finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }

    TempDir tmp_;
    std::optional<ScopedEnv> profile_;
    PrintService printer_;
    std::mutex mutex_;
    std::vector<DocumentResult> finished_;
};

// A line of a document with an integer or a decimal quantity.
inline DocumentLine line(Value cantidad, std::string nombre, double precio) {
    return DocumentLine{std::move(cantidad), std::move(nombre), precio};
}

}  // namespace vendara::test
