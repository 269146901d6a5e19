// The window of a comparison of two classes: the side-by-side view
// (CCompareView.hpp), a toolbar to go from difference to difference (F8 and
// Shift+F8) and to choose what is compared, and a status bar that counts
// the differences.
//
// By meaning (the default), pool entries compare as what they resolve to
// and members pair by name and descriptor; "Raw Items" compares the class
// trees item by item as the main window shows them. "Ignore Debug
// Attributes" leaves out LineNumberTable, LocalVariableTable,
// LocalVariableTypeTable and SourceFile on both sides.
//
// A new comparison window opens where the last one was, at its size and
// maximised if it was (kept in the settings when a window goes).
#ifndef QUILLON_APP_CCOMPAREFRAME_HPP
#define QUILLON_APP_CCOMPAREFRAME_HPP

#include <antlr/AST.hpp>

#include <QMainWindow>

class CCompareView;
class QAction;
class QLabel;

class CCompareFrame : public QMainWindow {
    Q_OBJECT
public:
    // `left` and `right` are the parsed classes (the trees a parse
    // returns); the titles name them above their sides.
    CCompareFrame(antlr::RefAST left, const QString& leftTitle, antlr::RefAST right, const QString& rightTitle,
                  QWidget* parent = nullptr);
    ~CCompareFrame() override;

    CCompareView* view() const { return m_view; }
    QAction* nextDifferenceAction() const { return m_next; }
    QAction* previousDifferenceAction() const { return m_previous; }
    QAction* ignoreDebugAction() const { return m_ignoreDebug; }
    QAction* rawAction() const { return m_raw; }
    // The status bar's count of differences.
    QLabel* summary() const { return m_summary; }

    // The status bar's text for the counts of a comparison.
    static QString summaryText(std::size_t changed, std::size_t onlyLeft, std::size_t onlyRight);

private:
    void compare();
    void showDifferenceNumber(int number);

    antlr::RefAST m_leftRoot, m_rightRoot;
    QString m_leftTitle, m_rightTitle;
    CCompareView* m_view;
    QLabel* m_summary;
    QAction* m_next;
    QAction* m_previous;
    QAction* m_ignoreDebug;
    QAction* m_raw;
};

#endif
