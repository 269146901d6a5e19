// The Problems pane: the rules of the format that the class shown breaks
// (ClassChecks.hpp), one line each: its bytes, its level, the item and the
// message. Enter or a double click on a line asks for its item.
#ifndef QUILLON_VIEWS_CPROBLEMSPANE_HPP
#define QUILLON_VIEWS_CPROBLEMSPANE_HPP

#include "ClassChecks.hpp"

#include <QTreeWidget>

#include <string>
#include <vector>

class CProblemsPane : public QTreeWidget {
    Q_OBJECT
public:
    enum Column { kBytesColumn, kLevelColumn, kItemColumn, kMessageColumn };

    explicit CProblemsPane(QWidget* parent = nullptr);

    // Replaces the lines by `problems`; none leaves one line saying so.
    void setProblems(const std::vector<Problem>& problems);
    // A class that did not parse: one line, its error at the byte where the
    // parse stopped.
    void setParseFailure(const std::string& message, std::uint32_t stopOffset);
    // The lines that stand for problems.
    int problemCount() const { return m_problemCount; }

signals:
    // A line was chosen: the bytes of its item.
    void problemChosen(ByteRange range);

private:
    int m_problemCount = 0;
};

#endif
