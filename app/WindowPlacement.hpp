// Where a top-level window was when it closed, kept with the other settings
// (QSettings) under a group of its own: its normal size and position, and
// whether it was maximised. Restored at the next start, fitted to the screen
// it lands on, so that a window closed on a large screen opens whole on a
// smaller one.
#ifndef QUILLON_APP_WINDOWPLACEMENT_HPP
#define QUILLON_APP_WINDOWPLACEMENT_HPP

#include <QRect>
#include <QString>

class QWidget;

// `saved` shrunk to at most `available`'s size, then moved the least that
// puts it inside `available`.
QRect fittedToScreen(const QRect& saved, const QRect& available);

// Keeps the window's normal geometry (its size and place when not
// maximised) and its maximised state under `group`.
void saveWindowPlacement(const QWidget& window, const QString& group);

// Places the window as it was kept under `group`, fitted to the available
// area of the screen that holds the middle of the kept rectangle (the
// primary screen when none does); maximised again if it was. Without a
// kept placement, gives the window `defaultSize` fitted to its screen and
// returns false.
bool restoreWindowPlacement(QWidget& window, const QString& group, const QSize& defaultSize);

#endif
