/*
 * Saves a window's normal geometry and maximised state in QSettings under group/Geometry and
 * group/Maximized, and on restore fits the saved rectangle to a screen's available area.
 */
#include "WindowPlacement.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace {

QString key(const QString& group, const char* name)
{
    return group + QLatin1Char('/') + QLatin1String(name);
}

QRect availableAround(const QPoint& point, const QWidget& window)
{
    // The screen under the point comes first, then the window's own, then the primary one; an
    // empty rectangle when there is no screen.
    if (const QScreen* screen = QGuiApplication::screenAt(point))
        return screen->availableGeometry();
    if (const QScreen* screen = window.screen())
        return screen->availableGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect();
}

} // namespace

QRect fittedToScreen(const QRect& saved, const QRect& available)
{
    // With no screen found, the saved rectangle is used as it is.
    if (!available.isValid())
        return saved;
    QRect fitted(saved.topLeft(), saved.size().boundedTo(available.size()));
    // The size was bounded first, so the upper limit is never below the lower. With available
    // 0..1919, width 800 and left 1500, the limit is 1120 and left becomes 1120.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

void saveWindowPlacement(const QWidget& window, const QString& group)
{
    QSettings settings;
    // normalGeometry keeps the size a maximised window returns to.
    settings.setValue(key(group, "Geometry"), window.normalGeometry());
    settings.setValue(key(group, "Maximized"), window.isMaximized());
}

bool restoreWindowPlacement(QWidget& window, const QString& group, const QSize& defaultSize)
{
    const QSettings settings;
    const QRect saved = settings.value(key(group, "Geometry")).toRect();
    if (!saved.isValid()) {
        window.resize(defaultSize.boundedTo(availableAround(window.geometry().center(), window).size()));
        return false;
    }
    window.setGeometry(fittedToScreen(saved, availableAround(saved.center(), window)));
    if (settings.value(key(group, "Maximized"), false).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}
