// Keeps each tree item on one line of a terminal: a backslash is written as
// \\ and every byte below 0x20 or equal to 0x7F as \xNN; other bytes are
// written as they are.
#ifndef QUILLON_CLI_LABELESCAPING_HPP
#define QUILLON_CLI_LABELESCAPING_HPP

#include <string>

std::string escapeLabel(const std::string& label);

#endif
