// Moving along references in the main window: the index of the references
// of what is open, built in slices on the event loop after a file opens
// (progress in the status bar; Escape or another File > Open cancels it);
// Find Usages (Alt+F7) and Find in Classes (Ctrl+Shift+F) into the docked
// Usages pane; Go to Declaration (Ctrl+B); and Back and Forward (Alt+Left,
// Alt+Right, the toolbar, the mouse's side buttons) through the places
// visited: a class, its selected tree item, the chosen instruction and the
// tree's scroll position.
//
// This holds the commands, the Navigate menu and the links of the class
// tree; the index and its searches are CReferenceSearches, the places
// visited and going to a place CNavigationHistory.
#ifndef QUILLON_APP_CREFERENCENAVIGATOR_HPP
#define QUILLON_APP_CREFERENCENAVIGATOR_HPP

#include "CNavigationHistory.hpp"
#include "CReferenceSearches.hpp"
#include "ItemTargets.hpp"
#include "ReferenceIndex.hpp"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class CMainFrame;
class CUsagesPane;
class QAction;
class QDockWidget;
class QTreeWidgetItem;

// It watches the events of the whole application (the mouse's side buttons,
// Escape), so it must go before the frame does: its owner destroys it first.
class CReferenceNavigator : public QObject {
    Q_OBJECT
public:
    explicit CReferenceNavigator(CMainFrame* frame);
    ~CReferenceNavigator() override;

    // Starts indexing what is open now, cancelling an indexing under way;
    // forgets the places visited (a new file starts a new history).
    void startIndexing();
    void cancelIndexing();
    bool isIndexing() const;
    const ReferenceIndex& index() const;
    // Runs the indexing's slices until it is done (for tests).
    void finishIndexing();

    CUsagesPane* usagesPane() const;
    // The results of a search are listed in slices too, as they are found.
    bool isListing() const;
    void finishListing();
    QDockWidget* usagesDock() const;
    QAction* findUsagesAction() const { return m_findUsages; }
    QAction* findInClassesAction() const { return m_findInClasses; }
    QAction* goToDeclarationAction() const { return m_goToDeclaration; }
    QAction* backAction() const { return m_back; }
    QAction* subclassesAction() const { return m_subclasses; }
    QAction* allSubclassesAction() const { return m_allSubclasses; }
    QAction* overridingAction() const { return m_overriding; }
    QAction* forwardAction() const { return m_forward; }

    // What the selected tree item (or the instruction chosen in the Code
    // tab, when the tree shows the code) refers to.
    ItemTarget selectedTarget() const;
    // Whether `item` of the class tree points somewhere Go to Declaration
    // goes: it is shown as a link in the Meaning column.
    bool isLinkItem(QTreeWidgetItem* item) const;
    // Lists the uses of `target` in the Usages pane.
    void findUsages(const ItemTarget& target);
    // Lists the uses of a string, number or text in the Usages pane.
    void findInClasses(const QString& text, int mode, bool ignoreCase);
    // Shows class `className` (dotted) with the item at `byteOffset`
    // selected (the deepest one, or with `outermostItem` the outermost one
    // that starts there: a member rather than its flags), recording the
    // place left for Back. False (and a word in the status bar) when the
    // class is not in what is open.
    bool goTo(const std::string& className, std::uint32_t byteOffset, bool outermostItem = false);
    void goToDeclaration();
    // Chooses instruction `instruction` of the code shown in the Code tab,
    // recording the place left for Back.
    void goToInstruction(std::size_t instruction);
    // The subclasses and implementers of a class within what is open,
    // direct or all, and the methods that override a method.
    void findSubclasses(const ItemTarget& target, bool all);
    void findOverriding(const ItemTarget& target);
    void back();
    void forward();

    // The modes of findInClasses, in the dialog's order.
    enum SearchMode { StringExact, StringContaining, StringRegex, Number, AnyText };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hoverLink(QTreeWidgetItem* item);

    CMainFrame* m_frame;
    QAction* m_findUsages;
    QAction* m_findInClasses;
    QAction* m_goToDeclaration;
    QAction* m_back;
    QAction* m_forward;
    QAction* m_subclasses;
    QAction* m_allSubclasses;
    QAction* m_overriding;

    std::unique_ptr<CReferenceSearches> m_searches;
    std::unique_ptr<CNavigationHistory> m_history;
    QTreeWidgetItem* m_hovered = nullptr; // the item shown as a link under the mouse
};

#endif
