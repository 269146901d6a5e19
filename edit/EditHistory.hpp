// The edits of the classes of one open file: for each class edited, its
// bytes as opened, as last saved and as they stand, and the steps to undo
// and redo, each with its name. The window and the command line only bind
// to this; a step holds the class's bytes before and after it, so undoing
// gives back exactly the bytes that were.
#ifndef QUILLON_EDIT_EDITHISTORY_HPP
#define QUILLON_EDIT_EDITHISTORY_HPP

#include "ClassEdit.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

class ClassEditHistory {
public:
    explicit ClassEditHistory(ClassFileBytes opened);

    const ClassFileBytes& current() const { return m_current; }
    const ClassFileBytes& saved() const { return m_saved; }
    // Whether the bytes differ from those last saved (or opened).
    bool isChanged() const { return m_current != m_saved; }

    // A new step to `after`; the steps that were undone are forgotten.
    void record(const std::string& name, ClassFileBytes after);

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    // The names of the steps Undo and Redo would take; "" when none.
    std::string undoName() const;
    std::string redoName() const;
    // Take a step back or forward; false when there is none.
    bool undo();
    bool redo();

    // The current bytes are now what the file holds.
    void markSaved() { m_saved = m_current; }

private:
    struct Step {
        std::string name;
        ClassFileBytes before;
        ClassFileBytes after;
    };
    ClassFileBytes m_saved;
    ClassFileBytes m_current;
    std::vector<Step> m_done;
    std::vector<Step> m_undone;
};

// The histories of the classes of one open file, by the name the class list
// gives them.
class EditSession {
public:
    // Does `outcome` (an edit of `className`, whose bytes were `before`) as a
    // step: true when it was done and changed the class. A refused edit or
    // one that changed nothing leaves the history as it was.
    bool record(const std::string& className, const ClassFileBytes& before, const EditOutcome& outcome);

    // The history of `className`, or null when it was never edited.
    ClassEditHistory* history(const std::string& className);
    const ClassEditHistory* history(const std::string& className) const;

    // The bytes the class has now: null when it was never edited (the file's
    // bytes stand).
    const ClassFileBytes* currentBytes(const std::string& className) const;

    bool isChanged(const std::string& className) const;
    bool hasUnsavedChanges() const;
    // The names of the classes whose bytes differ from the file's.
    std::set<std::string> changedClassNames() const;
    // The classes whose bytes differ from the file's, with their bytes.
    std::map<std::string, ClassFileBytes> unsavedClasses() const;
    // The same classes with the bytes the file holds of them, as opened or
    // last saved.
    std::map<std::string, ClassFileBytes> savedBytesOfUnsaved() const;
    void markAllSaved();
    void clear() { m_histories.clear(); }

private:
    std::map<std::string, ClassEditHistory> m_histories;
};

#endif
