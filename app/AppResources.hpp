// The pictures of the application, compiled in from resources/quillon.qrc.
#ifndef QUILLON_APP_APPRESOURCES_HPP
#define QUILLON_APP_APPRESOURCES_HPP

#include <QIcon>

QIcon applicationIcon();
QIcon openIcon();
QIcon aboutIcon();

#endif
