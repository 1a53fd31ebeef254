/*
 * Converts receipt text between UTF-8 and a printer's single-byte table, and maps each table to
 * its setting name, label and ESC t number. Encoding and decoding pick a shared iconv converter
 * for the table and feed it one character or byte at a time, while ASCII skips iconv altogether.
 * The converters are function statics that live until the program ends, each guarded by its own
 * mutex.
 */
#include "printing/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "util/strings.h"

namespace vendara::printing {

namespace {

const char* iconv_name(CodePage cp) {
    switch (cp) {
        case CodePage::PC858: return "CP858";
        case CodePage::PC850: return "CP850";
        case CodePage::WPC1252: return "CP1252";
    }
    return "CP858";
}

// One conversion descriptor per direction and table; iconv_t is not thread-safe, so each use
// takes the lock (receipts are short: the lock is never held for long).
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open reports failure as -1, not null. Throwing here also means the destructor
        // never runs, so iconv_close is not given a bad descriptor.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv no conoce la tabla ") + (to ? to : "?"));
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one whole piece; false when iconv refused it (nothing appended then).
    bool convert(std::string_view in, std::string& out) {
        std::lock_guard lock(mutex_);
        // Resets the descriptor to its initial state, so a piece refused earlier cannot affect
        // this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Room for the output to grow: the three bytes of "€" get a buffer of 3 * 4 + 8 = 20.
        std::string buf(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t src_left = in.size();
        char* dst = buf.data();
        size_t dst_left = buf.size();
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return false;
        // A null input flushes whatever iconv still holds back to end the text properly.
        if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) return false;
        // `dst_left` is the unused room, so "€" in PC858 appends 20 - 19 = 1 byte. Appending only
        // now keeps a refused piece out of `out`.
        out.append(buf.data(), buf.size() - dst_left);
        return true;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

Converter& encoder_for(CodePage cp) {
    // All three are opened on the first call, whichever table is asked for. If one throws, the
    // exception reaches the caller and the next call tries that one again.
    static Converter pc858(iconv_name(CodePage::PC858), "UTF-8");
    static Converter pc850(iconv_name(CodePage::PC850), "UTF-8");
    static Converter wpc1252(iconv_name(CodePage::WPC1252), "UTF-8");
    switch (cp) {
        case CodePage::PC850: return pc850;
        case CodePage::WPC1252: return wpc1252;
        default: return pc858;
    }
}

Converter& decoder_for(CodePage cp) {
    static Converter pc858("UTF-8", iconv_name(CodePage::PC858));
    static Converter pc850("UTF-8", iconv_name(CodePage::PC850));
    static Converter wpc1252("UTF-8", iconv_name(CodePage::WPC1252));
    switch (cp) {
        case CodePage::PC850: return pc850;
        case CodePage::WPC1252: return wpc1252;
        default: return pc858;
    }
}

}  // namespace

std::optional<CodePage> code_page_from_name(std::string_view name) {
    const std::string n = to_lower(trim(name));
    if (n == "cp858" || n == "pc858" || n == "858") return CodePage::PC858;
    if (n == "cp850" || n == "pc850" || n == "850") return CodePage::PC850;
    if (n == "cp1252" || n == "wpc1252" || n == "1252" || n == "windows-1252") return CodePage::WPC1252;
    return std::nullopt;
}

std::string code_page_name(CodePage cp) {
    switch (cp) {
        case CodePage::PC858: return "cp858";
        case CodePage::PC850: return "cp850";
        case CodePage::WPC1252: return "cp1252";
    }
    return "cp858";
}

std::string code_page_label(CodePage cp) {
    switch (cp) {
        case CodePage::PC858: return "PC858 (con €)";
        case CodePage::PC850: return "PC850";
        case CodePage::WPC1252: return "WPC1252";
    }
    return "PC858 (con €)";
}

unsigned char code_page_number(CodePage cp) {
    // Epson's table numbers for ESC t.
    switch (cp) {
        case CodePage::PC858: return 19;
        case CodePage::PC850: return 2;
        case CodePage::WPC1252: return 16;
    }
    return 19;
}

std::string encode_text(std::string_view utf8, CodePage cp) {
    Converter& conv = encoder_for(cp);
    std::string out;
    out.reserve(utf8.size());
    // Character by character, so one the table lacks costs only itself.
    for (char32_t c : utf8_decode(utf8)) {
        if (c < 0x80) {
            const bool control = c < 0x20 || c == 0x7F;
            // A tab or an ESC in a product name becomes a space; line feed is the one control that
            // passes.
            out += control && c != U'\n' ? ' ' : static_cast<char>(c);
            continue;
        }
        // The replacement character and the controls 0x80 to 0x9F print as "?" without being
        // offered to iconv.
        if (c == 0xFFFD || (c >= 0x80 && c < 0xA0)) {
            out += '?';
            continue;
        }
        const std::string one = utf8_encode(std::u32string(1, c));
        if (!conv.convert(one, out)) out += '?';
    }
    return out;
}

std::string decode_text(std::string_view bytes, CodePage cp) {
    Converter& conv = decoder_for(cp);
    std::string out;
    for (char b : bytes) {
        if (static_cast<unsigned char>(b) < 0x80) {
            out += b;
            continue;
        }
        // In these tables one byte is one whole character, so each can be converted alone. A byte
        // with no meaning in the table becomes U+FFFD, written here as its UTF-8 bytes.
        if (!conv.convert(std::string_view(&b, 1), out)) out += "\xEF\xBF\xBD";
    }
    return out;
}

}  // namespace vendara::printing
