#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "util/process_runner.h"

namespace vendara::test {

// The text of a PDF as `pdftotext -layout` lays it out, of one page (0: all pages); empty when
// the tool fails. Run with an argument vector, so no file name is ever read by a shell.
inline std::string pdf_text(const std::filesystem::path& pdf, int page = 0) {
    std::vector<std::string> argv = {"pdftotext", "-layout"};
    if (page > 0) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    argv.insert(argv.end(), {pdf.string(), "-"});
    ProcessResult r = run_process(argv, std::chrono::seconds(60));
    return r.ok() ? r.out : std::string();
}

}  // namespace vendara::test
