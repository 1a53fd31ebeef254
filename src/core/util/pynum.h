#pragma once
#include <string>

namespace vendara {

// Number text as a user sees stored values elsewhere in the program: the shortest text that
// reads back as the same double, with ".0" on whole numbers (2.0, 0.75, 12.5, 1e-05, 1e+16).
std::string pynum(double v);

}  // namespace vendara
