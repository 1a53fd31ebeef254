#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vendara::printing {

// The character tables a Spanish receipt can be printed in. PC858 is PC850 with the euro sign
// in place of the dotless i, the table most thermal printers sold here start in; WPC1252 suits
// printers set up for Windows text.
enum class CodePage { PC858, PC850, WPC1252 };

// "cp858", "cp850", "cp1252" (also "pc858", "pc850", "wpc1252", any case); none for anything else.
std::optional<CodePage> code_page_from_name(std::string_view name);
// "cp858", "cp850" or "cp1252": the name settings and the technicians' tool use.
std::string code_page_name(CodePage cp);
// What the configuration shows: "PC858 (con €)", "PC850", "WPC1252".
std::string code_page_label(CodePage cp);
// The number ESC t selects the table with on Epson-compatible printers.
unsigned char code_page_number(CodePage cp);

// UTF-8 text in the printer's table, through iconv. A character the table cannot hold prints
// as "?" (so does a malformed byte), never as raw UTF-8 bytes the printer would show as rubbish.
// Control characters other than line feed become spaces, so text can never smuggle a command.
std::string encode_text(std::string_view utf8, CodePage cp);
// The reverse, for reading a receipt back: the table's bytes as UTF-8.
std::string decode_text(std::string_view bytes, CodePage cp);

}  // namespace vendara::printing
