#include "AppResources.hpp"

#include <QtGlobal>

// The resources live in a static library: register them before first use.
static void ensureResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(quillon);
        return true;
    }();
    (void)registered;
}

QIcon applicationIcon()
{
    ensureResources();
    return QIcon(QStringLiteral(":/icons/quillon.svg"));
}

QIcon openIcon()
{
    ensureResources();
    return QIcon(QStringLiteral(":/icons/open.svg"));
}

QIcon aboutIcon()
{
    ensureResources();
    return QIcon(QStringLiteral(":/icons/about.svg"));
}
