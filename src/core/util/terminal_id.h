#pragma once
#include <string>

namespace vendara {

// A terminal's identity as it appears in the codes it makes: letters and digits only, upper
// case, at most eight characters; anything else in the setting is dropped, so a code never
// carries a separator, a space or a path character. Empty when nothing usable is left.
std::string terminal_code_mark(const std::string& setting);

// A new identity for a terminal that has none yet: four characters from an alphabet without the
// look-alikes (0/O, 1/I), drawn at random. Two terminals of one shop practically never share
// one, and when they do the codes' own suffix still keeps them apart.
std::string new_terminal_id();

}  // namespace vendara
