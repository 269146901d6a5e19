// The hex pane as a user drives it: clicks and keys move the cursor,
// Ctrl+C copies the highlight, and a highlight out of view is scrolled to.
#include "CHexPane.hpp"
#include "HexLayout.hpp"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

ClassBytes countingBytes(std::size_t size)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>(size);
    for (std::size_t i = 0; i < size; ++i)
        (*bytes)[i] = static_cast<unsigned char>(i);
    return bytes;
}

class HexPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pane.resize(700, 300);
        m_pane.show();
        QApplication::processEvents();
        m_pane.setBytes(countingBytes(1000));
    }

    QPoint centreOf(std::size_t offset) { return m_pane.hexCellRect(offset).center(); }

    CHexPane m_pane;
};

TEST_F(HexPane, AClickOnAByteMovesTheCursorThere)
{
    QSignalSpy moved(&m_pane, &CHexPane::cursorMoved);
    for (std::size_t offset : {std::size_t(0), std::size_t(7), std::size_t(8), std::size_t(15), std::size_t(37)}) {
        QTest::mouseClick(m_pane.viewport(), Qt::LeftButton, {}, centreOf(offset));
        EXPECT_EQ(m_pane.cursorOffset(), offset);
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(moved.takeLast().at(0).value<std::size_t>(), offset);
    }
    // The ASCII column hits the same byte as its hex pair.
    const QRect hex = m_pane.hexCellRect(21);
    const int asciiX = hex.left() + (HexLayout::asciiColumnOf(5) - HexLayout::hexColumnOf(5))
                                        * QFontMetrics(m_pane.font()).horizontalAdvance(QLatin1Char('0'));
    QTest::mouseClick(m_pane.viewport(), Qt::LeftButton, {}, QPoint(asciiX + 2, hex.center().y()));
    EXPECT_EQ(m_pane.cursorOffset(), 21u);
    // The offset column and the cells past the last byte move nothing.
    m_pane.setBytes(countingBytes(20));
    moved.clear();
    QTest::mouseClick(m_pane.viewport(), Qt::LeftButton, {}, QPoint(2, centreOf(0).y()));
    QTest::mouseClick(m_pane.viewport(), Qt::LeftButton, {}, centreOf(25));
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(m_pane.cursorOffset(), 0u);
}

TEST_F(HexPane, KeysMoveTheCursorAndStopAtTheEnds)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::size_t from, to;
    } cases[] = {
        {Qt::Key_Right, {}, 0, 1},     {Qt::Key_Left, {}, 0, 0},          {Qt::Key_Down, {}, 3, 19},
        {Qt::Key_Up, {}, 19, 3},       {Qt::Key_Up, {}, 3, 3},            {Qt::Key_Down, {}, 990, 990},
        {Qt::Key_Home, {}, 37, 32},    {Qt::Key_End, {}, 37, 47},         {Qt::Key_End, {}, 995, 999},
        {Qt::Key_End, Qt::ControlModifier, 5, 999}, {Qt::Key_Home, Qt::ControlModifier, 500, 0},
        {Qt::Key_Right, {}, 999, 999}, {Qt::Key_PageDown, {}, 990, 999},
    };
    for (const Case& c : cases) {
        m_pane.setCursorOffset(c.from);
        QTest::keyClick(&m_pane, c.key, c.modifiers);
        EXPECT_EQ(m_pane.cursorOffset(), c.to) << "key " << c.key << " from " << c.from;
    }
    // Moving far scrolls the cursor's row into view.
    m_pane.setCursorOffset(0);
    QTest::keyClick(&m_pane, Qt::Key_End, Qt::ControlModifier);
    const std::size_t row = 999 / 16;
    EXPECT_GE(row, m_pane.firstVisibleRow());
    EXPECT_LT(row, m_pane.firstVisibleRow() + m_pane.visibleRowCount());
}

TEST_F(HexPane, CtrlCCopiesTheHighlightedBytesAsHex)
{
    QApplication::clipboard()->setText(QStringLiteral("before"));
    m_pane.setFocus();
    m_pane.setHighlight({254, 258});
    QTest::keyClick(&m_pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "FE FF 00 01\n");

    // Nothing highlighted: the clipboard keeps what it had.
    m_pane.setHighlight({});
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&m_pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(HexPane, AHighlightIsCutToTheBytesAndScrolledToOnlyWhenOutOfView)
{
    m_pane.setHighlight({990, 2000});
    EXPECT_EQ(m_pane.highlight(), (ByteRange{990, 1000}));
    EXPECT_GT(m_pane.firstVisibleRow(), 0u);

    // Back to the top: the range's first row comes to the top.
    m_pane.setHighlight({16, 20});
    EXPECT_EQ(m_pane.firstVisibleRow(), 1u);
    // A range that is partly in view leaves the view where it is.
    m_pane.setHighlight({0, 40});
    EXPECT_EQ(m_pane.firstVisibleRow(), 1u);

    m_pane.setHighlight({1000, 1200}); // nothing of it is in the bytes
    EXPECT_EQ(m_pane.highlight(), ByteRange{});
}

TEST_F(HexPane, AMarkPastTheLastByteGetsARowOfItsOwn)
{
    m_pane.resize(700, 40); // a row or so in view, so that the scroll bar counts the rows
    QApplication::processEvents();
    auto rows = [this] { return m_pane.verticalScrollBar()->maximum() + static_cast<int>(m_pane.visibleRowCount()); };
    m_pane.setBytes(countingBytes(32));
    EXPECT_EQ(rows(), 2);
    m_pane.setMark(32);
    EXPECT_EQ(m_pane.mark(), std::optional<std::size_t>(32));
    EXPECT_EQ(rows(), 3);
    m_pane.setMark(33); // beyond the cell past the end: no mark
    EXPECT_EQ(m_pane.mark(), std::nullopt);
}

TEST_F(HexPane, TheLargestClassScrollsToItsLastRow)
{
    const std::size_t size = 16u << 20;
    m_pane.setBytes(countingBytes(size));
    EXPECT_EQ(static_cast<std::size_t>(m_pane.verticalScrollBar()->maximum()) + m_pane.visibleRowCount(),
              size / 16);
    m_pane.setCursorOffset(size - 1);
    EXPECT_EQ(m_pane.firstVisibleRow() + m_pane.visibleRowCount(), size / 16);
    EXPECT_FALSE(m_pane.viewport()->grab().isNull()); // paints the last rows
}

} // namespace
