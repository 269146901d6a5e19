// The left-hand pane of the main window: a filter box above the class list.
// Typing narrows the list (ClassNameFilter.hpp); Escape clears the box;
// Enter shows the first line shown; Down moves into the list, where Enter
// shows the line the cursor is on.
#ifndef QUILLON_VIEWS_CCLASSLISTPANE_HPP
#define QUILLON_VIEWS_CCLASSLISTPANE_HPP

#include <QWidget>

class CJClassList;
class QLineEdit;

class CClassListPane : public QWidget {
    Q_OBJECT
public:
    explicit CClassListPane(QWidget* parent = nullptr);

    CJClassList* classList() const { return m_list; }
    QLineEdit* filterBox() const { return m_filterBox; }

    // Shows the filter box, gives it the focus and selects what it holds.
    void focusFilter();
    void clearFilter();
    // Hides the filter box (clearing it) or shows it again.
    void setFilterVisible(bool visible);

signals:
    // "37 of 2,040 classes" while a filter narrows the list, else "".
    void filterStatusChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFirstShownLine();

    QLineEdit* m_filterBox;
    CJClassList* m_list;
};

#endif
