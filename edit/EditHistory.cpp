/*
 * Keeps, for each edited class, whole byte snapshots: the bytes last saved, the bytes now, and two
 * stacks of named steps that each hold a before and an after copy. EditSession creates a class's
 * history only on the first edit that changes its bytes, taking that edit's `before` as both the
 * opened and the saved bytes. Undo and redo move one step between the stacks and set the current
 * bytes to that step's copy. isChanged compares current with saved, so undoing back to the saved
 * bytes counts as unchanged.
 */
#include "EditHistory.hpp"

// m_saved is declared before m_current, so it copies `opened` before m_current moves from it;
// swapping those declarations would leave m_saved copying a moved-from vector.
ClassEditHistory::ClassEditHistory(ClassFileBytes opened) : m_saved(opened), m_current(std::move(opened)) {}

void ClassEditHistory::record(const std::string& name, ClassFileBytes after)
{
    // The step copies m_current as its before and `after` as its after; this must come before the
    // move below, which empties `after` and replaces m_current.
    m_done.push_back({name, m_current, after});
    // A new step starts a new branch, so steps undone before it can no longer be redone.
    m_undone.clear();
    m_current = std::move(after);
}

std::string ClassEditHistory::undoName() const
{
    return m_done.empty() ? "" : m_done.back().name;
}

std::string ClassEditHistory::redoName() const
{
    return m_undone.empty() ? "" : m_undone.back().name;
}

bool ClassEditHistory::undo()
{
    if (m_done.empty())
        return false;
    // A copy, not a move: the step keeps its before bytes, since redo and a later undo need them
    // again.
    m_current = m_done.back().before;
    m_undone.push_back(std::move(m_done.back()));
    m_done.pop_back();
    return true;
}

bool ClassEditHistory::redo()
{
    if (m_undone.empty())
        return false;
    m_current = m_undone.back().after;
    m_done.push_back(std::move(m_undone.back()));
    m_undone.pop_back();
    return true;
}

bool EditSession::record(const std::string& className, const ClassFileBytes& before, const EditOutcome& outcome)
{
    if (!outcome.changed(before))
        return false;
    auto found = m_histories.find(className);
    // Only the first changing edit creates the history; on later calls `before` is not used, and
    // the step's before is the history's own current bytes.
    if (found == m_histories.end())
        found = m_histories.emplace(className, ClassEditHistory(before)).first;
    found->second.record(outcome.stepName, outcome.bytes);
    return true;
}

ClassEditHistory* EditSession::history(const std::string& className)
{
    const auto found = m_histories.find(className);
    return found == m_histories.end() ? nullptr : &found->second;
}

const ClassEditHistory* EditSession::history(const std::string& className) const
{
    const auto found = m_histories.find(className);
    return found == m_histories.end() ? nullptr : &found->second;
}

const ClassFileBytes* EditSession::currentBytes(const std::string& className) const
{
    const ClassEditHistory* found = history(className);
    return found ? &found->current() : nullptr;
}

bool EditSession::isChanged(const std::string& className) const
{
    const ClassEditHistory* found = history(className);
    return found && found->isChanged();
}

bool EditSession::hasUnsavedChanges() const
{
    for (const auto& [name, history] : m_histories) {
        (void)name;
        if (history.isChanged())
            return true;
    }
    return false;
}

std::set<std::string> EditSession::changedClassNames() const
{
    std::set<std::string> names;
    for (const auto& [name, history] : m_histories)
        if (history.isChanged())
            names.insert(name);
    return names;
}

std::map<std::string, ClassFileBytes> EditSession::unsavedClasses() const
{
    std::map<std::string, ClassFileBytes> changed;
    for (const auto& [name, history] : m_histories)
        if (history.isChanged())
            changed.emplace(name, history.current());
    return changed;
}

// Same filter as unsavedClasses, so the two maps have the same keys.
std::map<std::string, ClassFileBytes> EditSession::savedBytesOfUnsaved() const
{
    std::map<std::string, ClassFileBytes> saved;
    for (const auto& [name, history] : m_histories)
        if (history.isChanged())
            saved.emplace(name, history.saved());
    return saved;
}

void EditSession::markAllSaved()
{
    // Only the saved bytes move; the steps stay, so undoing after a save makes the class changed
    // again.
    for (auto& [name, history] : m_histories) {
        (void)name;
        history.markSaved();
    }
}
