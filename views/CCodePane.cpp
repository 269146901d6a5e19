/*
 * Shows one method's disassembly, or a single sentence, in a read-only text editor with a painted
 * strip on its left. showCode builds a CodeListing and joins its lines; showMessage passes a
 * sentence instead. Both go through showLines, which resets the hover, the wrap mode, the text,
 * the viewport margin and the strip's geometry. The chosen instruction (m_chosen) and the hovered
 * link (m_hovered) are the state the methods share: cursor moves, clicks, the context menu and
 * chooseInstruction set them and then call markLines, which rebuilds every highlight at once.
 * CodeMargin hands its painting, tool tips and clicks back to the pane, which maps y to a line
 * with lineAt and x to a lane with laneX.
 */
#include "CCodePane.hpp"

#include "WidgetText.hpp"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kPadding = 4;     // pixels around the margin's parts
// paintMargin fills only kLaneWidth - 2 = 4 pixels, which leaves the 2-pixel gap, while
// handlerRangeAt counts all 6 pixels as a hit on the bar.
constexpr int kLaneWidth = 6;   // one exception range's bar and the gap after it
constexpr int kHandlerWidth = 8; // the column of handler marks
constexpr int kNumberDigits = 5; // source lines run to 65535

const QColor kRangeColor(70, 130, 180);   // the exception ranges' bars
const QColor kHandlerColor(200, 90, 40);  // the handlers' marks
const QColor kFaultColor(190, 0, 0);

} // namespace

// The strip left of the text; the pane paints it and answers its tool tips.
// A range's bar leads to the range's handler.
class CodeMargin : public QWidget {
public:
    // A child of the pane, so it is placed over the pane's left contents area; mouse tracking
    // delivers moves with no button pressed, which lets the pointer change over a bar.
    explicit CodeMargin(CCodePane* pane) : QWidget(pane), m_pane(pane)
    {
        setObjectName(QStringLiteral("CodeMargin"));
        setMouseTracking(true);
    }

protected:
    // The pane paints the strip because only it can reach the text blocks' geometry; CodeMargin is
    // its friend for this call and the others.
    void paintEvent(QPaintEvent* event) override { m_pane->paintMargin(event); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The hand shows only over bars whose range has a handler instruction, because
        // handlerRangeAt skips every other range.
        if (m_pane->handlerRangeAt(event->position().toPoint()))
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only a left click can follow a bar; any other button, or a click that misses, goes on to
        // QWidget's handling.
        const std::optional<std::size_t> range =
            event->button() == Qt::LeftButton ? m_pane->handlerRangeAt(event->position().toPoint()) : std::nullopt;
        // handlerRangeAt returns an index only for a range whose handlerInstruction is set, so the
        // dereference has a value.
        if (range)
            emit m_pane->instructionRequested(*m_pane->listing()->exceptionRanges()[*range].handlerInstruction);
        else
            QWidget::mousePressEvent(event);
    }
    // Tool tips are answered here and the event is marked handled; an empty text hides any tip
    // left over from an earlier spot.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = m_pane->marginToolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }

private:
    CCodePane* m_pane;
};

// The strip is created in the initializer list, so it exists before showMessage below reaches
// placeMargin.
CCodePane::CCodePane(QWidget* parent) : QPlainTextEdit(parent), m_margin(new CodeMargin(this))
{
    setObjectName(QStringLiteral("CCodePane"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // updateRequest comes on every repaint or scroll of the viewport, so the strip is redrawn or
    // scrolled together with the text.
    connect(this, &QPlainTextEdit::updateRequest, this, &CCodePane::updateMargin);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CCodePane::onCursorMoved);
    viewport()->setMouseTracking(true);
    // The viewport's own shape is stored so that hover and showLines can put it back after the
    // pointing hand.
    m_textCursorShape = viewport()->cursor().shape();
    // The document is still empty here, so showMessage's early return does not fire: the pane
    // starts with no listing, a width-0 margin and the strip hidden.
    showMessage("");
}

CCodePane::~CCodePane() = default;

void CCodePane::showLines(const QString& text, QTextOption::WrapMode wrap)
{
    // setPlainText moves the text cursor; with m_filling set, onCursorMoved ignores those moves
    // and chooses nothing.
    m_filling = true;
    // No link of the text replaced stays under the mouse.
    m_hovered.reset();
    viewport()->setCursor(m_textCursorShape);
    setWordWrapMode(wrap);
    // A listing never wraps, so each listing line stays one visual row beside its margin number; a
    // sentence wraps at the widget's width.
    setLineWrapMode(wrap == QTextOption::NoWrap ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setPlainText(text);
    m_filling = false;
    // The width depends on m_listing, so the callers set or reset m_listing before calling this;
    // the viewport margin leaves room for the strip.
    setViewportMargins(marginWidth(), 0, 0, 0);
    placeMargin();
    // Rebuilds the highlights for the new text; callers have already reset m_chosen, so only a
    // fault mark can remain.
    markLines();
}

void CCodePane::showCode(const RefAST& codeAttribute, const ConstantPoolView& pool)
{
    // The same Code attribute keeps its listing, its choice and its scroll position untouched.
    if (m_listing && m_listing->codeAttribute() == codeAttribute)
        return;
    m_listing = std::make_unique<CodeListing>(codeAttribute, pool);
    m_chosen.reset();
    QString text;
    for (const std::string& line : m_listing->lines()) {
        text += toWidgetText(line);
        text += QLatin1Char('\n');
    }
    // Drops the last newline so that the document has one block per listing line and no empty
    // block after them; on empty text nothing is removed.
    text.chop(1);
    showLines(text, QTextOption::NoWrap);
}

void CCodePane::showMessage(const std::string& sentence)
{
    // Moving through the items of the pool shows one sentence many times.
    if (!m_listing && m_message == sentence && !document()->isEmpty())
        return;
    m_listing.reset();
    m_chosen.reset();
    m_message = sentence;
    showLines(toWidgetText(sentence), QTextOption::WordWrap);
}

void CCodePane::chooseInstruction(std::size_t i)
{
    if (!m_listing || i >= m_listing->instructionCount())
        return;
    m_chosen = i;
    m_filling = true;
    // The text cursor is put on the instruction's first line; m_filling keeps onCursorMoved from
    // choosing the instruction and emitting a second time.
    setTextCursor(QTextCursor(document()->findBlockByNumber(static_cast<int>(m_listing->firstLineOf(i)))));
    m_filling = false;
    ensureCursorVisible();
    markLines();
    // Emitted even when `i` was chosen already, so the bytes are announced again.
    emit instructionChosen(m_listing->fileRangeOf(i));
}

bool CCodePane::chooseInstructionAtByte(std::size_t offset)
{
    // With no listing, or no instruction holding the byte, the result is false and neither the
    // choice nor the text cursor changes.
    const std::optional<std::size_t> i = m_listing ? m_listing->instructionAtFileOffset(offset) : std::nullopt;
    if (!i)
        return false;
    chooseInstruction(*i);
    return true;
}

void CCodePane::clearChoice()
{
    // With nothing chosen there is nothing to redraw.
    if (!m_chosen)
        return;
    m_chosen.reset();
    markLines();
}

void CCodePane::onCursorMoved()
{
    if (m_filling || !m_listing)
        return;
    // A line outside every instruction leaves the choice as it is; the signal is emitted only when
    // the instruction changes.
    const std::optional<std::size_t> i = m_listing->instructionOfLine(static_cast<std::size_t>(textCursor().blockNumber()));
    if (i && i != m_chosen) {
        m_chosen = i;
        markLines();
        emit instructionChosen(m_listing->fileRangeOf(*i));
    }
}

void CCodePane::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class runs first so that the text cursor already stands where the mouse was
    // released.
    QPlainTextEdit::mouseReleaseEvent(event);
    // A click where the text cursor stands already moves nothing, yet
    // chooses that instruction again after the choice was taken back.
    if (!m_chosen)
        onCursorMoved();
    // The click has put the text cursor on the link's line, which is what
    // followedLink() reads.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)
        && linkAt(event->position().toPoint()))
        emit followRequested();
}

void CCodePane::keyPressEvent(QKeyEvent* event)
{
    // Enter follows only when followedLink finds a link; otherwise the key reaches the text
    // control as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && followedLink()) {
        emit followRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CCodePane::contextMenuEvent(QContextMenuEvent* event)
{
    // The commands act on the instruction chosen, so the one clicked is
    // chosen first.
    if (m_listing && event->reason() == QContextMenuEvent::Mouse) {
        // A right click on an instruction's line moves the text cursor there; when the cursor
        // moves, onCursorMoved runs through cursorPositionChanged, and when it already stood there
        // with no choice, the explicit call chooses that instruction.
        const QTextCursor at = cursorForPosition(event->pos());
        if (m_listing->instructionOfLine(static_cast<std::size_t>(at.blockNumber()))) {
            setTextCursor(at);
            if (!m_chosen)
                onCursorMoved();
        }
    }
    // The menu is shown with popup, which does not wait, so WA_DeleteOnClose frees it once it
    // closes.
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QAction*> commands = actions();
    if (!commands.isEmpty()) {
        // value(0) gives null when the standard menu is empty, and both insert calls then append
        // at the end.
        QAction* first = menu->actions().value(0);
        menu->insertActions(first, commands);
        menu->insertSeparator(first);
    }
    menu->popup(event->globalPos());
}

// ---- Links -----------------------------------------------------------------------------

void CCodePane::mouseMoveEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    // While a button is held (a selection drag) no link is hovered.
    hover(event->buttons() == Qt::NoButton ? linkAt(event->position().toPoint()) : std::nullopt);
}

bool CCodePane::viewportEvent(QEvent* event)
{
    // Leaving the viewport takes the underline and the hand away.
    if (event->type() == QEvent::Leave)
        hover(std::nullopt);
    return QPlainTextEdit::viewportEvent(event);
}

void CCodePane::hover(const std::optional<OperandLink>& link)
{
    // Two links count as the same when they have the same line and begin; any other field is not
    // compared.
    const auto same = [](const std::optional<OperandLink>& a, const std::optional<OperandLink>& b) {
        return a.has_value() == b.has_value() && (!a || (a->line == b->line && a->begin == b->begin));
    };
    // The text control sets the viewport's cursor on every move; the shape
    // is set again after it.
    viewport()->setCursor(link ? Qt::PointingHandCursor : m_textCursorShape);
    // The same link as before needs no new highlights.
    if (same(link, m_hovered))
        return;
    m_hovered = link;
    markLines();
}

std::pair<int, int> CCodePane::widgetSpanOf(const OperandLink& link) const
{
    // With no listing, or a line past the end, the span is empty.
    if (!m_listing || link.line >= m_listing->lines().size())
        return {0, 0};
    // Lines are class-file text: a comment may hold characters that take
    // several bytes, so the columns are counted in the widget's text.
    const std::string& line = m_listing->lines()[link.line];
    // The byte offsets are turned into widget columns by converting each prefix: a 10-byte prefix
    // holding one two-byte character comes to 9 columns.
    return {static_cast<int>(toWidgetText(line.substr(0, link.begin)).size()),
            static_cast<int>(toWidgetText(line.substr(0, link.end)).size())};
}

std::optional<OperandLink> CCodePane::linkAt(const QPoint& pos) const
{
    // No listing, or y below the last visible block, yields no link.
    const std::optional<std::size_t> line = m_listing ? lineAt(pos.y()) : std::nullopt;
    if (!line)
        return std::nullopt;
    const QTextCursor nearest = cursorForPosition(pos);
    // cursorForPosition snaps to the nearest block, so its block must agree with the line found
    // from y.
    if (nearest.blockNumber() != static_cast<int>(*line))
        return std::nullopt;
    // The nearest boundary between characters: the character under the
    // mouse is the one before it when the boundary lies right of the mouse.
    int column = nearest.positionInBlock();
    // If the mouse is in the right half of character 3, the nearest boundary is 4, whose left edge
    // lies right of the mouse, so column becomes 3.
    if (cursorRect(nearest).left() > pos.x())
        --column;
    // length() includes the block's end separator: for "abc" it is 4, so only columns 0 to 2 are
    // characters.
    if (column < 0 || column >= nearest.block().length() - 1)
        return std::nullopt;
    // The first link whose widget span holds the column wins.
    for (const OperandLink& link : m_listing->linksOfLine(*line)) {
        const std::pair<int, int> span = widgetSpanOf(link);
        if (span.first <= column && column < span.second)
            return link;
    }
    return std::nullopt;
}

std::optional<OperandLink> CCodePane::followedLink() const
{
    if (!m_listing || !m_chosen)
        return std::nullopt;
    // The text cursor may stand elsewhere when the instruction was chosen
    // from the hex pane or the history; its first line stands for it then.
    auto line = static_cast<std::size_t>(textCursor().blockNumber());
    // The listing line the cursor stands on is used only when it belongs to the chosen
    // instruction.
    if (m_listing->instructionOfLine(line) != m_chosen)
        line = m_listing->firstLineOf(*m_chosen);
    // The listing decides which link a given line follows.
    return m_listing->linkFollowedFrom(line);
}

void CCodePane::markLines()
{
    QList<QTextEdit::ExtraSelection> marks;
    // FullWidthSelection makes a mark cover the whole width of the viewport, not just the
    // characters of the line.
    auto markLine = [&](std::size_t line, const QTextCharFormat& format) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(document()->findBlockByNumber(static_cast<int>(line)));
        mark.format = format;
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    };
    if (m_listing && m_chosen) {
        QTextCharFormat chosen;
        chosen.setBackground(palette().highlight());
        chosen.setForeground(palette().highlightedText());
        const std::size_t first = m_listing->firstLineOf(*m_chosen);
        // Every line of the chosen instruction is marked, for example all the case lines of a
        // switch.
        for (std::size_t line = first; line < first + m_listing->lineCountOf(*m_chosen); ++line)
            markLine(line, chosen);
    }
    if (m_listing && m_hovered) {
        // This cursor selects only the link's columns within its line, so only the operand is
        // underlined.
        QTextCursor span(document()->findBlockByNumber(static_cast<int>(m_hovered->line)));
        const std::pair<int, int> columns = widgetSpanOf(*m_hovered);
        const int start = span.position();
        span.setPosition(start + columns.first);
        span.setPosition(start + columns.second, QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection mark;
        mark.cursor = span;
        mark.format.setFontUnderline(true);
        mark.format.setForeground(palette().link());
        // On the chosen instruction's highlight the link takes its colours;
        // a mark without a background of its own is not painted over it.
        if (m_chosen && m_listing->instructionOfLine(m_hovered->line) == m_chosen) {
            mark.format.setForeground(palette().highlightedText());
            mark.format.setBackground(palette().highlight());
        }
        marks.append(mark);
    }
    // A faulted listing has its last line marked across the full width, whatever is chosen.
    if (m_listing && m_listing->faulted()) {
        QTextCharFormat fault;
        fault.setForeground(kFaultColor);
        markLine(m_listing->lines().size() - 1, fault);
    }
    // setExtraSelections replaces every earlier mark, which is why all three kinds are rebuilt on
    // each call.
    setExtraSelections(marks);
}

// ---- The margin ------------------------------------------------------------------------

int CCodePane::marginWidth() const
{
    // A sentence gets no margin, so its text starts at the left edge.
    if (!m_listing)
        return 0;
    // Without exception ranges the margin holds only the line numbers and their padding, up to
    // laneX(0).
    if (m_listing->laneCount() == 0)
        return laneX(0);
    // With a digit 8 pixels wide, laneX(0) is 4 + 40 + 4 = 48; two lanes give laneX(2) = 60, and
    // the margin is 60 + 8 + 4 = 72.
    return laneX(m_listing->laneCount()) + kHandlerWidth + kPadding;
}

int CCodePane::laneX(int lane) const
{
    // The numbers' column is as wide as five zeros in the pane's font, with kPadding on each side;
    // lane n starts n * kLaneWidth further right.
    return kPadding + kNumberDigits * fontMetrics().horizontalAdvance(QLatin1Char('0')) + kPadding + lane * kLaneWidth;
}

void CCodePane::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // The strip's height follows the pane's new size.
    placeMargin();
}

void CCodePane::placeMargin()
{
    // contentsRect lies inside the frame, so the strip covers the space that setViewportMargins
    // left free.
    const QRect area = contentsRect();
    m_margin->setGeometry(QRect(area.left(), area.top(), marginWidth(), area.height()));
    // A sentence shows no strip.
    m_margin->setVisible(m_listing != nullptr);
}

void CCodePane::updateMargin(const QRect& rect, int dy)
{
    // On a scroll the strip's pixels move by the same dy as the text; otherwise only the band that
    // changed is repainted.
    if (dy != 0)
        m_margin->scroll(0, dy);
    else
        m_margin->update(0, rect.y(), m_margin->width(), rect.height());
}

std::optional<std::size_t> CCodePane::lineAt(int y) const
{
    // The search starts at the first visible block and stops once a block's top lies below y; a y
    // above the first visible block finds nothing.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > y)
            break;
        if (y < box.bottom())
            return static_cast<std::size_t>(block.blockNumber());
    }
    return std::nullopt;
}

std::optional<std::size_t> CCodePane::handlerRangeAt(const QPoint& pos) const
{
    const std::optional<std::size_t> line = m_listing ? lineAt(pos.y()) : std::nullopt;
    const std::optional<std::size_t> instruction = line ? m_listing->instructionOfLine(*line) : std::nullopt;
    if (!instruction)
        return std::nullopt;
    const std::vector<ExceptionRange>& ranges = m_listing->exceptionRanges();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const ExceptionRange& range = ranges[i];
        // A bar is hit when the line's instruction lies in [firstInstruction, endInstruction) and
        // x falls in the lane's 6 pixels; ranges with no handler instruction are skipped, and the
        // first match in table order wins.
        if (range.firstInstruction <= *instruction && *instruction < range.endInstruction
            && laneX(range.lane) <= pos.x() && pos.x() < laneX(range.lane) + kLaneWidth && range.handlerInstruction)
            return i;
    }
    return std::nullopt;
}

QString CCodePane::marginToolTipAt(const QPoint& pos) const
{
    const std::optional<std::size_t> line = lineAt(pos.y());
    if (!m_listing || !line)
        return QString();
    // An empty text from the listing makes CodeMargin hide the tip.
    return toWidgetText(m_listing->exceptionToolTipAt(*line));
}

void CCodePane::paintMargin(QPaintEvent* event)
{
    QPainter painter(m_margin);
    // Only the damaged rectangle is cleared, with the window colour.
    painter.fillRect(event->rect(), palette().window());
    if (!m_listing)
        return;
    painter.setFont(font());
    // The numbers end kPadding to the left of the first lane, right-aligned.
    const int numberRight = laneX(0) - kPadding;
    // The handler marks sit right after the last lane.
    const int handlerX = laneX(m_listing->laneCount());
    // Only visible blocks are painted, up to the bottom of the damaged rectangle.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > event->rect().bottom())
            break;
        const int top = static_cast<int>(box.top());
        const int height = static_cast<int>(box.height());
        const std::size_t line = static_cast<std::size_t>(block.blockNumber());
        // Lines for which the listing gives no source line get no number.
        const QString number = toWidgetText(m_listing->sourceLineAt(line));
        if (!number.isEmpty()) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(QRect(0, top, numberRight, height), Qt::AlignRight | Qt::AlignVCenter, number);
        }
        const std::optional<std::size_t> instruction = m_listing->instructionOfLine(line);
        if (!instruction)
            continue;
        // Bars start and handler marks are drawn only on an instruction's first line.
        const bool firstLine = m_listing->firstLineOf(*instruction) == line;
        for (const ExceptionRange& range : m_listing->exceptionRanges()) {
            if (range.firstInstruction <= *instruction && *instruction < range.endInstruction) {
                // A bar down the lane, begun a little below the top of its first line.
                const bool starts = firstLine && *instruction == range.firstInstruction;
                // For a line with top 100 and height 16, a starting bar covers 102 to 116 and a
                // continuing one 100 to 116, so a range that starts just below another's end in
                // the same lane shows a break.
                const int barTop = starts ? top + 2 : top;
                painter.fillRect(QRect(laneX(range.lane), barTop, kLaneWidth - 2, top + height - barTop), kRangeColor);
            }
            if (firstLine && range.handlerInstruction == instruction) {
                // A small triangle pointing at the handler's line.
                QPainterPath mark;
                // The triangle is 8 pixels tall and 6 wide, centred on the line and pointing
                // right.
                const int middle = top + height / 2;
                mark.moveTo(handlerX, middle - 4);
                mark.lineTo(handlerX + kHandlerWidth - 2, middle);
                mark.lineTo(handlerX, middle + 4);
                mark.closeSubpath();
                painter.fillPath(mark, kHandlerColor);
            }
        }
    }
}
