// The Code tab: the disassembly of one method in javap -c lines, with a
// margin that shows the source line where each begins (LineNumberTable) and
// a bar for each range of the exception table, whose tool tip names the
// handler and what it catches. Choosing an instruction, with the mouse or
// the keys, announces the bytes it occupies.
//
// Operands that lead somewhere (a pool entry, a branch's or a switch case's
// target) are links: underlined, with the pointing hand, while the mouse is
// over them; Ctrl+click on one, or Enter on its line, asks to follow it. A
// bar of an exception range in the margin leads to the range's handler.
// The context menu shows the commands the window gave the pane (its
// actions) above copying, after choosing the instruction clicked.
//
// In place of a listing the pane can show a sentence (the selected item is
// not in a method with code).
#ifndef QUILLON_VIEWS_CCODEPANE_HPP
#define QUILLON_VIEWS_CCODEPANE_HPP

#include "CodeListing.hpp"

#include <QPlainTextEdit>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CCodePane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CCodePane(QWidget* parent = nullptr);
    ~CCodePane() override;

    // Shows the listing of `codeAttribute` (an ATTR_CODE node) with nothing
    // chosen. The method shown already keeps its listing and its choice.
    void showCode(const RefAST& codeAttribute, const ConstantPoolView& pool);
    // Shows `sentence` in place of a listing.
    void showMessage(const std::string& sentence);

    // The listing shown, or null while a sentence is shown.
    const CodeListing* listing() const { return m_listing.get(); }
    std::optional<std::size_t> chosenInstruction() const { return m_chosen; }

    // Chooses instruction `i` of the listing, scrolls it into view and
    // announces its bytes.
    void chooseInstruction(std::size_t i);
    // Chooses the instruction that holds byte `offset` of the class file;
    // false (and nothing changes) when no instruction shown holds it.
    bool chooseInstructionAtByte(std::size_t offset);
    // Takes the choice back without announcing anything (another item's
    // bytes are highlighted now).
    void clearChoice();

    // The margin's width and its tool tip at `pos` (in the margin).
    int marginWidth() const;
    QString marginToolTipAt(const QPoint& pos) const;
    QWidget* margin() const { return m_margin; }
    // The exception range whose bar is at `pos` of the margin (an index of
    // the listing's ranges), when its handler is an instruction.
    std::optional<std::size_t> handlerRangeAt(const QPoint& pos) const;

    // The link under `pos` of the viewport.
    std::optional<OperandLink> linkAt(const QPoint& pos) const;
    // The link under the mouse, shown underlined.
    const std::optional<OperandLink>& hoveredLink() const { return m_hovered; }
    // What Go to Declaration follows in the chosen instruction: the link of
    // the line the text cursor is on (each case line of a switch has its
    // own; the switch's other lines lead to its default).
    std::optional<OperandLink> followedLink() const;
    // The columns [first, second) of the widget's line that `link` covers.
    std::pair<int, int> widgetSpanOf(const OperandLink& link) const;

signals:
    // An instruction was chosen; `range` is where its bytes are in the class file.
    void instructionChosen(ByteRange range);
    // Ctrl+click on a link, or Enter on a line with one: followedLink() is
    // to be followed.
    void followRequested();
    // A click on an exception range's bar: its handler, instruction
    // `instruction`, is to be gone to.
    void instructionRequested(std::size_t instruction);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class CodeMargin;
    void paintMargin(QPaintEvent* event);
    void hover(const std::optional<OperandLink>& link);
    void onCursorMoved();
    void updateMargin(const QRect& rect, int dy);
    void placeMargin();
    void showLines(const QString& text, QTextOption::WrapMode wrap);
    void markLines();
    int laneX(int lane) const;
    std::optional<std::size_t> lineAt(int y) const;

    std::unique_ptr<CodeListing> m_listing;
    std::optional<std::size_t> m_chosen;
    std::string m_message; // the sentence shown while there is no listing
    QWidget* m_margin = nullptr;
    bool m_filling = false; // cursor moves while the text is replaced choose nothing
    std::optional<OperandLink> m_hovered;
    Qt::CursorShape m_textCursorShape; // the viewport's own cursor, off the links
};

#endif
