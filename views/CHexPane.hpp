// The hex pane: the bytes of the class shown, sixteen a row with their
// offsets and ASCII, under the class structure tree. It highlights one range
// (the selected item's bytes), has a cursor that the mouse and the keyboard
// move, and can mark one offset (where a failed parse stopped).
//
// Only the rows in view are painted, so a class of many megabytes scrolls as
// fast as a small one. The layout arithmetic is in HexLayout.hpp.
#ifndef QUILLON_VIEWS_CHEXPANE_HPP
#define QUILLON_VIEWS_CHEXPANE_HPP

#include "ClassCache.hpp"
#include "ValueAST.hpp"

#include <QAbstractScrollArea>

#include <cstddef>
#include <optional>

class CHexPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CHexPane(QWidget* parent = nullptr);

    // Shows `bytes` (null: nothing) from the top, with the cursor on the
    // first byte and no highlight or mark.
    void setBytes(ClassBytes bytes);
    const ClassBytes& bytes() const { return m_pBytes; }
    std::size_t byteCount() const { return m_pBytes ? m_pBytes->size() : 0; }

    // Highlights `range` (cut to the bytes shown) and scrolls it into view
    // unless part of it is in view already. An empty range clears it.
    void setHighlight(ByteRange range);
    ByteRange highlight() const { return m_highlight; }

    // Marks the byte at `offset`; the offset just past the last byte is
    // marked too, as an empty cell (a parse that ran out of bytes).
    void setMark(std::optional<std::size_t> offset);
    std::optional<std::size_t> mark() const { return m_mark; }

    std::size_t cursorOffset() const { return m_cursor; }
    // Moves the cursor (kept within the bytes) and scrolls it into view;
    // emits cursorMoved as a click or a key does.
    void setCursorOffset(std::size_t offset);

    // The hex text of the highlighted bytes, as Copy puts it on the clipboard.
    std::string highlightedHexText() const;
    void copy() const;

    // The offset of the byte drawn at `point` of the viewport, or none.
    std::optional<std::size_t> offsetAt(const QPoint& point) const;
    // Where the hex cell of `offset` is drawn in the viewport (it may lie
    // outside the visible part).
    QRect hexCellRect(std::size_t offset) const;

    // Wide enough for a whole row, with the vertical scroll bar.
    QSize sizeHint() const override;

    std::size_t firstVisibleRow() const;
    std::size_t visibleRowCount() const;

signals:
    // The cursor moved to `offset`, by the user or by setCursorOffset.
    void cursorMoved(std::size_t offset);
    void highlightChanged(ByteRange range);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateScrollBars();
    void scrollToRow(std::size_t row);
    void ensureRowVisible(std::size_t row);
    std::size_t totalRows() const;
    int lineHeight() const;
    int charWidth() const;

    ClassBytes m_pBytes;
    ByteRange m_highlight;
    std::optional<std::size_t> m_mark;
    std::size_t m_cursor = 0;
};

#endif
