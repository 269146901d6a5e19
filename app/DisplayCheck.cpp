/*
 * Tells, before Qt starts, whether a window can be shown, from environment variables alone.
 */
#include "DisplayCheck.hpp"

#include <cstdlib>

namespace {

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    // A variable set to the empty string counts as unset.
    return value && *value;
}

} // namespace

const char* missingDisplayMessage()
{
#if defined(_WIN32) || defined(__APPLE__)
    return nullptr;
#else
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return nullptr;
    return "quillon: no display (DISPLAY and WAYLAND_DISPLAY are unset); in a terminal use quillon-cli instead, "
           "e.g. quillon-cli list FILE, quillon-cli tree FILE CLASS (quillon-cli --help)";
#endif
}
