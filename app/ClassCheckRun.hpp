// Checks every class of the open file against the rules of the class-file
// format and the types of its code (ClassProblems.hpp) in the background: in slices on the event loop,
// each of them short enough that the window goes on responding, with the
// progress in the status bar. Each class that breaks a rule, or does not
// parse, is marked in the class list.
#ifndef QUILLON_APP_CLASSCHECKRUN_HPP
#define QUILLON_APP_CLASSCHECKRUN_HPP

#include <QObject>

#include <cstddef>

class CJClassList;
class ClassProblems;
class QStatusBar;

class ClassCheckRun : public QObject {
    Q_OBJECT
public:
    // A slice stops after this long (and after the class under way).
    static constexpr int kSliceMilliseconds = 50;

    ClassCheckRun(CJClassList& list, QStatusBar& status, ClassProblems& problems, QObject* parent = nullptr);

    // Checks the lines of the class list from the first, unless a run over
    // the same lines already ended or is under way.
    void start();
    // Stops the run under way (Escape, File > Open); a later start begins
    // again from the first line.
    void cancel();
    // Forgets what was checked: the list is about to get other lines.
    void reset();

    bool isRunning() const { return m_running; }
    bool isDone() const { return m_done; }
    std::size_t checked() const { return m_next; }
    std::size_t withProblems() const { return m_withProblems; }

signals:
    void finished();
    void runningChanged(bool running);

private:
    void step(unsigned generation);

    CJClassList& m_list;
    ClassProblems& m_problems;
    QStatusBar& m_status;
    unsigned m_generation = 0;
    std::size_t m_next = 0;
    std::size_t m_withProblems = 0;
    bool m_running = false;
    bool m_done = false;
};

#endif
