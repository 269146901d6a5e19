/*
 * Fills a flat four-column list with one line per problem, or one line for a parse failure. Each
 * line stores its byte range as a QPoint under kRangeRole in the bytes column. Activating a line
 * (Enter or double click) reads that point back and emits problemChosen.
 */
#include "CProblemsPane.hpp"

#include "WidgetText.hpp"

#include <QHeaderView>
#include <QPoint>
#include <QStyle>

namespace {

// Only lines that stand for a problem carry data under this role. The "No problem found" line has
// none, so choosing it emits nothing.
constexpr int kRangeRole = Qt::UserRole;

} // namespace

CProblemsPane::CProblemsPane(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("problemsPane"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setHeaderLabels({QStringLiteral("Bytes"), QStringLiteral("Level"), QStringLiteral("Item"), QStringLiteral("Problem")});
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant range = item->data(kBytesColumn, kRangeRole);
        // The placeholder line returns an invalid QVariant here, so it is ignored.
        if (range.isValid()) {
            const QPoint bytes = range.toPoint();
            emit problemChosen(ByteRange{static_cast<std::uint32_t>(bytes.x()), static_cast<std::uint32_t>(bytes.y())});
        }
    });
}

void CProblemsPane::setProblems(const std::vector<Problem>& problems)
{
    clear();
    // Taken from the input before the placeholder is added, so an empty list gives 0 even though
    // one line shows.
    m_problemCount = static_cast<int>(problems.size());
    QList<QTreeWidgetItem*> lines;
    const QIcon format = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon code = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const Problem& problem : problems) {
        // Half-open range as text: a problem at start 10, end 14 shows "[10,14)".
        auto* line = new QTreeWidgetItem(QStringList{QStringLiteral("[%1,%2)").arg(problem.range.start).arg(problem.range.end),
                                                     QString::fromLatin1(problem.levelName()), toWidgetText(problem.item),
                                                     toWidgetText(problem.text())});
        // Format-level rules get the critical icon; every other level gets the warning icon.
        line->setIcon(kBytesColumn, problem.rule->level == ProblemLevel::Format ? format : code);
        line->setData(kBytesColumn, kRangeRole,
                      QPoint(static_cast<int>(problem.range.start), static_cast<int>(problem.range.end)));
        line->setToolTip(kMessageColumn, toWidgetText(problem.text()));
        lines.append(line);
    }
    if (lines.isEmpty())
        lines.append(new QTreeWidgetItem(QStringList{QString(), QString(), QString(), QStringLiteral("No problem found")}));
    addTopLevelItems(lines);
    // Fits the bytes, level and item columns to their text. The message column is excluded because
    // it stretches over the rest of the header.
    for (int column = kBytesColumn; column < kMessageColumn; ++column)
        resizeColumnToContents(column);
}

void CProblemsPane::setParseFailure(const std::string& message, std::uint32_t stopOffset)
{
    clear();
    m_problemCount = 1;
    // The stop byte is shown as a one-byte range: a stop at 42 shows "[42,43)", and the same range
    // is stored for problemChosen.
    auto* line = new QTreeWidgetItem(QStringList{QStringLiteral("[%1,%2)").arg(stopOffset).arg(stopOffset + 1),
                                                 QStringLiteral("format"), QStringLiteral("(class file)"),
                                                 toWidgetText(message)});
    line->setIcon(kBytesColumn, style()->standardIcon(QStyle::SP_MessageBoxCritical));
    line->setData(kBytesColumn, kRangeRole, QPoint(static_cast<int>(stopOffset), static_cast<int>(stopOffset) + 1));
    line->setToolTip(kMessageColumn, toWidgetText(message));
    addTopLevelItem(line);
}
