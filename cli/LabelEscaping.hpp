// Keeps each tree item on one line of a terminal: a backslash is written as
// \\ and every byte below 0x20 or equal to 0x7F as \xNN; other bytes are
// written as they are.
#ifndef QUILLON_CLI_LABELESCAPING_HPP
#define QUILLON_CLI_LABELESCAPING_HPP

#include <string>

std::string escapeLabel(const std::string& label);

// A meaning on the same line: bytes below 0x20 and 0x7F as \xNN (so a tab
// in it cannot be taken for the separator), backslashes as they are, since
// meanings quote javap's own escapes.
std::string escapeMeaning(const std::string& meaning);

#endif
