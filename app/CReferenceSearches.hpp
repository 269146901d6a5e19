// The index of the references of what is open, built in slices on the
// event loop after a file opens (progress in the status bar), and the
// searches over it: Find Usages, Find in Classes, the subclasses and
// implementers of a class and the methods that override a method. Their
// results are listed in slices too, as they are found, in the docked Usages
// pane.
#ifndef QUILLON_APP_CREFERENCESEARCHES_HPP
#define QUILLON_APP_CREFERENCESEARCHES_HPP

#include "ItemTargets.hpp"
#include "OpenFiles.hpp"
#include "ReferenceIndex.hpp"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CUsagesPane;
class QDockWidget;

class CReferenceSearches : public QObject {
    Q_OBJECT
public:
    // Docks the Usages pane, hidden, at the bottom of `frame`.
    explicit CReferenceSearches(CMainFrame* frame);

    // Starts indexing what is open now, cancelling an indexing under way.
    void startIndexing();
    void cancelIndexing();
    // Cancels at the user's word, saying in the status bar how far it came.
    void cancelIndexingAndSay();
    bool isIndexing() const { return m_indexing; }
    const ReferenceIndex& index() const { return *m_index; }
    // Runs the indexing's slices until it is done (for tests).
    void finishIndexing();

    CUsagesPane* usagesPane() const { return m_pane; }
    QDockWidget* usagesDock() const { return m_dock; }
    bool isListing() const { return !m_pending.empty(); }
    void finishListing();

    void findUsages(const ItemTarget& target);
    // `mode` is one of CReferenceNavigator::SearchMode.
    void findInClasses(const QString& text, int mode, bool ignoreCase);
    void findSubclasses(const ItemTarget& target, bool all);
    void findOverriding(const ItemTarget& target);
    void openFindInClassesDialog();

private:
    void indexSlice(unsigned generation);
    void listResults(const QString& title, const std::vector<IndexedUse>& uses);
    void listSlice(unsigned generation);
    QString resultsNote() const;
    // The uses that name `internalName` as a super class or interface,
    // and with `all` those of their subclasses in turn.
    std::vector<IndexedUse> subclassUses(const std::string& internalName, bool all) const;
    void status(const QString& text);

    CMainFrame* m_frame;
    CUsagesPane* m_pane;
    QDockWidget* m_dock;

    std::unique_ptr<ReferenceIndex> m_index;
    std::vector<ListedClassRef> m_classes; // what the index numbers
    std::size_t m_next = 0;
    bool m_indexing = false;
    unsigned m_generation = 0;

    std::vector<IndexedUse> m_pending; // found, not listed yet
    std::size_t m_pendingNext = 0;
    unsigned m_listGeneration = 0;
};

#endif
