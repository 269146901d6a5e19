/*
 * Draws a class's bytes as a scrolling grid of offsets, hex and ASCII, and keeps a highlighted
 * range, an optional marked offset and a one-byte cursor over them. The vertical scroll bar counts
 * rows, not pixels, so its value is the first visible row and paintEvent draws only from there;
 * the horizontal bar counts pixels. Each setter cuts its input to the bytes shown, updates the
 * scroll bars or scrolls, then repaints the viewport. Mouse presses and cursor keys both go
 * through setCursorOffset, so cursorMoved comes from one path.
 */
#include "CHexPane.hpp"

#include "HexLayout.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kMargin = 4; // pixels between the frame and the text

// `colour` made see-through, so that the text stays readable on it.
QColor translucent(QColor colour, int alpha)
{
    // Alpha runs from 0, clear, to 255, opaque; the fills below use 90 and 110.
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

CHexPane::CHexPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("CHexPane"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollBars();
}

void CHexPane::setBytes(ClassBytes bytes)
{
    m_pBytes = std::move(bytes);
    // The old highlight, mark and cursor all referred to the previous bytes, so they are reset
    // before the scroll ranges are worked out from the new size.
    m_highlight = {};
    m_mark.reset();
    m_cursor = 0;
    updateScrollBars();
    // Set after updateScrollBars, so that 0 lies within the new ranges.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit highlightChanged(m_highlight);
}

void CHexPane::setHighlight(ByteRange range)
{
    // std::min needs one type on both sides, so the size is cast to the type of range.end.
    const auto size = static_cast<std::uint32_t>(byteCount());
    range.end = std::min(range.end, size);
    // A reversed range, or one lying wholly past the end, becomes empty: {40, 60} on 32 bytes is
    // cut to end 32, then start 40 >= 32 empties it.
    if (range.start >= range.end)
        range = {};
    m_highlight = range;
    // Scrolls only when no row of the range is in view: with rows 10 to 30 shown, a range on rows
    // 28 to 35 stays put, while one on rows 40 to 41 puts row 40 on top, as far as scrollToRow
    // allows.
    if (range.size() != 0) {
        const std::size_t first = HexLayout::rowOf(range.start);
        const std::size_t last = HexLayout::rowOf(range.end - 1);
        const std::size_t top = firstVisibleRow();
        // visibleRowCount can be 0 in a tiny viewport; counting at least one row keeps bottom from
        // falling below top.
        const std::size_t bottom = top + std::max<std::size_t>(visibleRowCount(), 1) - 1;
        if (last < top || first > bottom)
            scrollToRow(first);
    }
    viewport()->update();
    emit highlightChanged(m_highlight);
}

void CHexPane::setMark(std::optional<std::size_t> offset)
{
    // An offset equal to byteCount is kept: it marks the empty cell after the last byte, which
    // totalRows makes room for.
    m_mark = offset && *offset <= byteCount() ? offset : std::nullopt;
    // Ranges first, since a mark past the end can add a row that ensureRowVisible must be able to
    // scroll to.
    updateScrollBars();
    if (m_mark)
        ensureRowVisible(HexLayout::rowOf(*m_mark));
    viewport()->update();
}

void CHexPane::setCursorOffset(std::size_t offset)
{
    const std::size_t size = byteCount();
    // On no bytes the cursor stays at 0 and no signal is sent; otherwise it is clamped, so offset
    // 500 on 100 bytes gives 99.
    m_cursor = size == 0 ? 0 : std::min(offset, size - 1);
    ensureRowVisible(HexLayout::rowOf(m_cursor));
    viewport()->update();
    if (size != 0)
        emit cursorMoved(m_cursor);
}

std::string CHexPane::highlightedHexText() const
{
    if (!m_pBytes)
        return std::string();
    return HexLayout::hexText(m_pBytes->data(), m_pBytes->size(), m_highlight);
}

void CHexPane::copy() const
{
    const std::string text = highlightedHexText();
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

int CHexPane::lineHeight() const
{
    return fontMetrics().height();
}

int CHexPane::charWidth() const
{
    // At least 1, so that offsetAt never divides by zero.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

QSize CHexPane::sizeHint() const
{
    // The whole row text plus margins, frame on both sides and room for one vertical scroll bar;
    // the height is left to the base class.
    const int width = HexLayout::kRowColumns * charWidth() + 2 * kMargin + 2 * frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width, QAbstractScrollArea::sizeHint().height());
}

std::size_t CHexPane::totalRows() const
{
    const std::size_t size = byteCount();
    const bool markPastEnd = m_mark && *m_mark == size;
    // A mark just past the last byte is passed to rowCount as one more cell, so its empty cell has
    // a row to be drawn in.
    return HexLayout::rowCount(size, markPastEnd ? 1 : 0);
}

std::size_t CHexPane::firstVisibleRow() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

std::size_t CHexPane::visibleRowCount() const
{
    // Only whole rows count: 200 px high with 4 px margins and 16 px lines gives (200 - 8) / 16 =
    // 12.
    return static_cast<std::size_t>(std::max(0, (viewport()->height() - 2 * kMargin) / lineHeight()));
}

void CHexPane::updateScrollBars()
{
    // The largest value is the top row that still fills the view, so 100 rows with 12 visible give
    // the range 0 to 88.
    const std::size_t rows = totalRows();
    const std::size_t visible = std::max<std::size_t>(visibleRowCount(), 1);
    // 16 MiB of bytes are about a million rows, well inside the scroll
    // bar's int range.
    verticalScrollBar()->setRange(0, static_cast<int>(rows > visible ? rows - visible : 0));
    verticalScrollBar()->setPageStep(static_cast<int>(visible));
    verticalScrollBar()->setSingleStep(1);
    const int textWidth = HexLayout::kRowColumns * charWidth() + 2 * kMargin;
    // In pixels: the range is how much wider the row text is than the viewport, 0 when it fits.
    horizontalScrollBar()->setRange(0, std::max(0, textWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth());
}

void CHexPane::scrollToRow(std::size_t row)
{
    // Clamped to the scroll bar's maximum, so asking for a row near the end shows the last full
    // page instead.
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(row, static_cast<std::size_t>(verticalScrollBar()->maximum()))));
}

void CHexPane::ensureRowVisible(std::size_t row)
{
    const std::size_t top = firstVisibleRow();
    const std::size_t visible = std::max<std::size_t>(visibleRowCount(), 1);
    // Scrolls the least it can: a row above goes to the top, a row below goes to the bottom line;
    // with top 10 and 12 visible, row 25 makes the top 25 - 12 + 1 = 14.
    if (row < top)
        scrollToRow(row);
    else if (row >= top + visible)
        scrollToRow(row - visible + 1);
}

QRect CHexPane::hexCellRect(std::size_t offset) const
{
    // Signed, since a byte above the view has a negative row; y is clamped into what an int holds
    // before the rect is built.
    const long long row = static_cast<long long>(HexLayout::rowOf(offset)) - static_cast<long long>(firstVisibleRow());
    const int x = kMargin - horizontalScrollBar()->value() + HexLayout::hexColumnOf(HexLayout::columnInRow(offset)) * charWidth();
    const long long y = kMargin + row * lineHeight();
    return QRect(x, static_cast<int>(std::clamp<long long>(y, -(1 << 30), 1 << 30)), 2 * charWidth(), lineHeight());
}

std::optional<std::size_t> CHexPane::offsetAt(const QPoint& point) const
{
    const int y = point.y() - kMargin;
    // Adding the horizontal scroll makes x relative to the start of the row text, as HexLayout's
    // columns are.
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    if (y < 0 || x < 0)
        return std::nullopt;
    // A character column that belongs to no byte's hex cell gives no offset.
    const std::optional<int> column = HexLayout::byteColumnAt(x / charWidth());
    if (!column)
        return std::nullopt;
    const std::size_t offset =
        (firstVisibleRow() + static_cast<std::size_t>(y / lineHeight())) * HexLayout::kBytesPerRow + *column;
    // A point below the last byte, or beyond it on the last row, has no byte.
    if (offset >= byteCount())
        return std::nullopt;
    return offset;
}

bool CHexPane::event(QEvent* event)
{
    // The window takes Ctrl+C for a command that does nothing; the pane
    // claims the key while it has the focus, so that Copy works here.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void CHexPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Both the visible row count and the viewport width change with the size, so both ranges are
    // worked out again.
    updateScrollBars();
}

void CHexPane::mousePressEvent(QMouseEvent* event)
{
    // Other buttons keep the base behaviour; a left press outside every byte does nothing.
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    if (const std::optional<std::size_t> offset = offsetAt(event->position().toPoint()))
        setCursorOffset(*offset);
}

void CHexPane::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const std::size_t size = byteCount();
    // With no bytes there is no cursor to move, so every key, navigation included, goes to the
    // base class.
    if (size == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    const auto row = static_cast<std::ptrdiff_t>(HexLayout::kBytesPerRow);
    // A page is the whole rows in view, at least one, in bytes: 12 rows move 12 * kBytesPerRow
    // bytes.
    const auto page = row * static_cast<std::ptrdiff_t>(std::max<std::size_t>(visibleRowCount(), 1));
    const auto cursor = static_cast<std::ptrdiff_t>(m_cursor);
    const bool control = event->modifiers() & Qt::ControlModifier;
    std::ptrdiff_t target;
    switch (event->key()) {
    case Qt::Key_Left: target = cursor - 1; break;
    case Qt::Key_Right: target = cursor + 1; break;
    case Qt::Key_Up: target = cursor - row; break;
    case Qt::Key_Down: target = cursor + row; break;
    case Qt::Key_PageUp: target = cursor - page; break;
    case Qt::Key_PageDown: target = cursor + page; break;
    // Home and End go to the ends of the cursor's row, or with Ctrl to the first and last byte;
    // End on a short last row is pulled back by the clamp below.
    case Qt::Key_Home: target = control ? 0 : cursor - cursor % row; break;
    case Qt::Key_End: target = control ? static_cast<std::ptrdiff_t>(size) - 1 : cursor - cursor % row + row - 1; break;
    default: return QAbstractScrollArea::keyPressEvent(event);
    }
    // A step past either end stops there, except Up and Down, which keep
    // the column and so do nothing from the first or last row.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        && (target < 0 || target >= static_cast<std::ptrdiff_t>(size)))
        return;
    // Left, Right, PageUp, PageDown and End past either end stop on the first or last byte.
    setCursorOffset(static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(target, 0, static_cast<std::ptrdiff_t>(size) - 1)));
}

void CHexPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = lineHeight();
    const int width = charWidth();
    const int left = kMargin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    // See-through fills keep the text readable; the mark is filled after the highlight, so it
    // shows over it.
    const QColor highlightFill = translucent(palette().color(QPalette::Highlight), 90);
    const QColor markFill = translucent(Qt::red, 110);
    const QColor offsetColour = palette().color(QPalette::PlaceholderText);

    const unsigned char* data = m_pBytes ? m_pBytes->data() : nullptr;
    const std::size_t size = byteCount();
    const std::size_t rows = totalRows();
    const std::size_t first = firstVisibleRow();
    // One row more than the whole rows in view is drawn, so a partly visible last row is painted
    // too.
    const std::size_t last = std::min(rows, first + visibleRowCount() + 1);

    // Fills the hex and ASCII cells of bytes [from, to) of one row.
    auto fillCells = [&](int y, int from, int to, const QColor& colour) {
        const int hexLeft = left + HexLayout::hexColumnOf(from) * width;
        // The hex fill runs from the first cell's start to two characters past the last cell's
        // start, covering the gaps between cells; the ASCII fill is one character a byte.
        const int hexRight = left + (HexLayout::hexColumnOf(to - 1) + 2) * width;
        painter.fillRect(QRect(hexLeft, y, hexRight - hexLeft, height), colour);
        painter.fillRect(QRect(left + HexLayout::asciiColumnOf(from) * width, y, (to - from) * width, height), colour);
    };

    for (std::size_t row = first; row < last; ++row) {
        const int y = kMargin + static_cast<int>(row - first) * height;
        const std::size_t rowStart = row * HexLayout::kBytesPerRow;
        const std::size_t rowEnd = rowStart + HexLayout::kBytesPerRow;
        // The fill is cut to this row: a range [20, 40) on row 1, bytes 16 to 31 with sixteen
        // bytes a row, fills columns 4 to 16.
        if (m_highlight.start < rowEnd && m_highlight.end > rowStart) {
            fillCells(y, static_cast<int>(std::max<std::size_t>(m_highlight.start, rowStart) - rowStart),
                      static_cast<int>(std::min<std::size_t>(m_highlight.end, rowEnd) - rowStart), highlightFill);
        }
        if (m_mark && *m_mark >= rowStart && *m_mark < rowEnd) {
            const int column = HexLayout::columnInRow(*m_mark);
            fillCells(y, column, column + 1, markFill);
        }
        // With no bytes only the fills are drawn.
        if (!data)
            continue;
        // Each cell is drawn at its own column: summing the font's real
        // advances would drift from the cells' positions by a pixel now and then.
        const std::string text = HexLayout::rowText(data, size, row);
        painter.setPen(offsetColour);
        // The row text begins with the offset, kOffsetDigits characters long, drawn in the dimmer
        // placeholder colour.
        painter.drawText(left, y + ascent, QString::fromLatin1(text.data(), HexLayout::kOffsetDigits));
        painter.setPen(palette().color(QPalette::Text));
        // Stops at the last byte, so a short last row leaves its cells blank and the past-the-end
        // mark stays a fill alone.
        for (int column = 0; column < HexLayout::kBytesPerRow && rowStart + column < size; ++column) {
            const int hex = HexLayout::hexColumnOf(column);
            const int ascii = HexLayout::asciiColumnOf(column);
            painter.drawText(left + hex * width, y + ascent, QString::fromLatin1(text.data() + hex, 2));
            painter.drawText(left + ascii * width, y + ascent, QString(QLatin1Char(text[ascii])));
        }
    }

    // The cursor is a box around both the hex and the ASCII cell of its byte, in the text colour
    // while the pane has the focus and a muted one otherwise.
    if (size != 0 && HexLayout::rowOf(m_cursor) >= first && HexLayout::rowOf(m_cursor) < last) {
        // Widened a pixel on each side so the box sits around the two hex digits; the ASCII box
        // takes the same top and height.
        const QRect hexCell = hexCellRect(m_cursor).adjusted(-1, 0, 1, -1);
        QRect asciiCell(left + HexLayout::asciiColumnOf(HexLayout::columnInRow(m_cursor)) * width, hexCell.top(),
                        width, hexCell.height());
        painter.setPen(QPen(palette().color(hasFocus() ? QPalette::Text : QPalette::Mid), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(hexCell);
        painter.drawRect(asciiCell.adjusted(0, 0, -1, 0));
    }
}
