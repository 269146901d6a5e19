/*
 * Runs the checks of ClassProblems over each line of the class list in slices queued on the event
 * loop, marking the lines whose class fails to parse or has a problem. start queues the first
 * step, and each step checks classes until kSliceMilliseconds pass and then queues the next with
 * the same generation. cancel and reset bump the generation so that queued steps return.
 * runningChanged follows m_running, and finished comes only when a run reaches the last line.
 */
#include "ClassCheckRun.hpp"

#include "CJClassList.hpp"
#include "CJClassRecord.hpp"
#include "ClassProblems.hpp"
#include "NestedArchive.hpp"
#include "OpenFiles.hpp"

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>

ClassCheckRun::ClassCheckRun(CJClassList& list, QStatusBar& status, ClassProblems& problems, QObject* parent)
    : QObject(parent), m_list(list), m_problems(problems), m_status(status)
{
}

void ClassCheckRun::start()
{
    // A run under way, or one that has ended, does not begin again until reset.
    if (m_running || m_done)
        return;
    m_running = true;
    emit runningChanged(true);
    m_next = 0;
    m_withProblems = 0;
    const unsigned generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation] { step(generation); });
}

void ClassCheckRun::cancel()
{
    if (!m_running)
        return;
    ++m_generation;
    m_running = false;
    emit runningChanged(false);
    // The message goes after 5 seconds; m_next counts the classes checked in the slices that ran.
    m_status.showMessage(QStringLiteral("Checking stopped after %1 classes").arg(m_next), 5000);
}

void ClassCheckRun::reset()
{
    ++m_generation;
    // The signal is sent only when a run was under way, so listeners see no change otherwise.
    if (m_running)
        emit runningChanged(false);
    m_running = false;
    m_done = false;
    m_next = 0;
    m_withProblems = 0;
}

void ClassCheckRun::step(unsigned generation)
{
    if (generation != m_generation || !m_running)
        return;
    const std::size_t total = m_list.totalCount();
    QElapsedTimer slice;
    slice.start();
    while (m_next < total && slice.elapsed() < kSliceMilliseconds) {
        const std::size_t position = m_next++;
        const std::string name = m_list.nameAtPosition(position);
        // Each line's class as choosing the line loads it: from its own file
        // when several are open or it is a nested archive's.
        const std::optional<ListedClassRef> ref = m_list.refAtPosition(position);
        antlr::RefAST tree;
        if (ref && (openFiles().files().size() > 1 || name.find(kNestedSeparator) != std::string::npos)) {
            tree = openFiles().loadListedClass(*ref).tree;
        } else {
            CJClassRecord record;
            record.load(name);
            tree = record.syntaxTree();
        }
        // A class whose tree cannot be built counts as one with problems too.
        if (!tree || !m_problems.of(tree, ref).empty()) {
            ++m_withProblems;
            m_list.markPosition(position);
        }
    }
    if (m_next < total) {
        m_status.showMessage(QStringLiteral("Checking classes: %1 of %2, %3 with problems (Escape stops)")
                                 .arg(m_next)
                                 .arg(total)
                                 .arg(m_withProblems));
        QTimer::singleShot(0, this, [this, generation] { step(generation); });
        return;
    }
    m_running = false;
    m_done = true;
    emit runningChanged(false);
    // runningChanged(false) comes before finished, and the summary stays for 10 seconds.
    m_status.showMessage(QStringLiteral("Checked %1 classes: %2 with problems").arg(total).arg(m_withProblems), 10000);
    emit finished();
}
