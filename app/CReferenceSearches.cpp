/*
 * Builds the reference index of what is open and runs the searches over it, listing their results
 * in the docked Usages pane. Indexing and listing both run in slices queued on the event loop with
 * QTimer::singleShot. Each slice stops after kSliceMilliseconds and queues the next, and a
 * generation counter (one for indexing, one for listing) turns queued slices into no-ops after a
 * new start or a cancel. The index numbers each class by its position in m_classes, so listing,
 * subclass and overriding searches read a class again through m_classes[number]. Find in Classes
 * builds its query from the dialog's mode.
 */
#include "CReferenceSearches.hpp"

#include "CMainFrame.hpp"
#include "CReferenceNavigator.hpp"
#include "CUsagesPane.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Declarations.hpp"
#include "DetachedParse.hpp"
#include "ReferenceTexts.hpp"
#include "Text.hpp"
#include "WidgetText.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <set>

using T = ClassFileTokenTypes;

namespace {

// A slice of indexing or listing: short enough that the window answers
// within a tenth of a second.
constexpr qint64 kSliceMilliseconds = 40;

} // namespace

// The pane goes into the dock, which the frame parents; the dock stays hidden until listResults or
// findOverriding shows it.
CReferenceSearches::CReferenceSearches(CMainFrame* frame) : m_frame(frame), m_index(std::make_unique<ReferenceIndex>())
{
    m_pane = new CUsagesPane;
    m_dock = new QDockWidget(QStringLiteral("Usages"), frame);
    m_dock->setObjectName(QStringLiteral("UsagesDock"));
    m_dock->setWidget(m_pane);
    frame->addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    m_dock->hide();
}

// With no timeout the message stays until the next status replaces it.
void CReferenceSearches::status(const QString& text)
{
    m_frame->statusBarWidget()->showMessage(text);
}

// ---- The index ----

void CReferenceSearches::startIndexing()
{
    // Bumping the generation makes every slice still queued from an earlier run return at once.
    // The index and the class list are replaced before the first slice runs, so a class number is
    // a position in this m_classes.
    const unsigned generation = ++m_generation;
    m_index = std::make_unique<ReferenceIndex>();
    m_classes = openFiles().allClasses();
    m_next = 0;
    m_indexing = true;
    // The first slice runs later from the event loop, not inside this call.
    QTimer::singleShot(0, this, [this, generation] { indexSlice(generation); });
}

void CReferenceSearches::cancelIndexing()
{
    // The index built so far is kept and only the queued slices stop; resultsNote later says the
    // index is partial.
    ++m_generation;
    m_indexing = false;
}

void CReferenceSearches::cancelIndexingAndSay()
{
    cancelIndexing();
    status(QStringLiteral("Indexing of references cancelled: %1 of %2 classes indexed")
               .arg(m_index->classCount())
               .arg(m_classes.size()));
}

void CReferenceSearches::indexSlice(unsigned generation)
{
    if (generation != m_generation || !m_indexing)
        return; // cancelled, or another file opened
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<unsigned char> bytes;
    const OpenFiles& files = openFiles();
    // The time is checked before each class, so a slice reads at least one class and may run over
    // by the time that class takes.
    while (m_next < m_classes.size() && elapsed.elapsed() < kSliceMilliseconds) {
        // The class's position in m_classes is its number in the index.
        const auto number = static_cast<std::uint32_t>(m_next);
        // A class that cannot be read is recorded as a failure rather than stopping the run.
        if (files.readClassBytes(m_classes[m_next], bytes))
            m_index->addClass(number, bytes);
        else
            m_index->addFailure(number, "cannot be read");
        ++m_next;
    }
    // Not done yet: report progress and queue the next slice with the same generation.
    if (m_next < m_classes.size()) {
        status(QStringLiteral("Indexing references: %1 of %2 classes (Escape cancels)").arg(m_next).arg(m_classes.size()));
        QTimer::singleShot(0, this, [this, generation] { indexSlice(generation); });
        return;
    }
    m_indexing = false;
    // Picks singular or plural: 1 gives "1 class", 2 gives "2 classes".
    const auto countOf = [](std::size_t count, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    QString text = QStringLiteral("References indexed: %1, %2")
                       .arg(countOf(m_index->classCount(), "class", "classes"),
                            countOf(m_index->referenceCount(), "reference", "references"));
    const std::vector<IndexFailure>& failures = m_index->failures();
    // Only the first failure is named, with " and others" when there are more. Three failures
    // whose first is class p.A that could not be read give "3 failed to parse (p.A and others:
    // cannot be read)".
    if (!failures.empty()) {
        text += QStringLiteral(", %1 failed to parse (%2%3: %4)")
                    .arg(failures.size())
                    .arg(toWidgetText(files.className(m_classes[failures.front().classNumber])))
                    .arg(failures.size() > 1 ? QStringLiteral(" and others") : QString())
                    .arg(toWidgetText(failures.front().message));
    }
    status(text);
}

void CReferenceSearches::finishIndexing()
{
    // Slices run here directly with the current generation; the slice already queued later finds
    // m_indexing false and returns.
    while (m_indexing)
        indexSlice(m_generation);
}

void CReferenceSearches::findUsages(const ItemTarget& target)
{
    // A target of kind None gives no query, so nothing is listed and the pane keeps its last
    // results.
    if (target.kind == ItemTarget::Kind::None) {
        status(QStringLiteral("The selected item refers to no class, member, string or number"));
        return;
    }
    listResults(toWidgetText(target.title()), m_index->find(target.query()));
}

void CReferenceSearches::findInClasses(const QString& text, int mode, bool ignoreCase)
{
    const std::string value = text.toStdString();
    // Each case of the switch replaces this query; the title stays the quoted text for
    // StringExact.
    ReferenceQuery query = ReferenceQuery::forClass(std::string());
    QString title = QStringLiteral("\"%1\"").arg(text);
    // Building a query can throw RegexError; the catch reports the text and the error's message in
    // the status bar and lists nothing.
    try {
        switch (mode) {
        case CReferenceNavigator::StringExact:
            query = ReferenceQuery::forString(value, TextMatch::Exact, ignoreCase);
            break;
        case CReferenceNavigator::StringContaining:
            query = ReferenceQuery::forString(value, TextMatch::Containing, ignoreCase);
            title = QStringLiteral("strings containing \"%1\"").arg(text);
            break;
        case CReferenceNavigator::StringRegex:
            query = ReferenceQuery::forString(value, TextMatch::Regex, ignoreCase);
            title = QStringLiteral("strings matching /%1/").arg(text);
            break;
        case CReferenceNavigator::Number: {
            NumberValue number;
            // A text that does not parse as a number is reported and nothing is listed.
            if (!ReferenceQuery::parseNumber(value, number)) {
                status(QStringLiteral("\"%1\" is no number").arg(text));
                return;
            }
            query = ReferenceQuery::forNumber(number);
            title = text;
            break;
        }
        // AnyText, and any mode value outside the enum, searches all texts containing the value.
        default:
            query = ReferenceQuery::forText(value, TextMatch::Containing, ignoreCase);
            title = QStringLiteral("texts containing \"%1\"").arg(text);
            break;
        }
    } catch (const RegexError& error) {
        status(QStringLiteral("\"%1\" is no regular expression: %2").arg(text, QString::fromUtf8(error.what())));
        return;
    }
    listResults(title, m_index->find(query));
}

void CReferenceSearches::listResults(const QString& title, const std::vector<IndexedUse>& uses)
{
    // The dock is shown and the pane started first, so even an empty result appears under its
    // title.
    m_dock->show();
    m_pane->begin(title);
    // The uses are copied, since the slices read them after this call returns.
    m_pending = uses;
    m_pendingNext = 0;
    // A new listing generation makes the slices of a listing under way return, so its remaining
    // uses are not added under this title.
    const unsigned generation = ++m_listGeneration;
    // With no uses the pane is finished at once with the note on the index's state.
    if (m_pending.empty()) {
        m_pane->finish(resultsNote());
        return;
    }
    // The first slice runs now, so the tree has items to focus and select before this returns.
    listSlice(generation);
    m_pane->tree()->setFocus();
    if (QTreeWidgetItem* first = m_pane->tree()->topLevelItem(0))
        m_pane->tree()->setCurrentItem(first);
}

// The words of each use are read again from its class, class by class,
// for a slice of time at once.
void CReferenceSearches::listSlice(unsigned generation)
{
    // A slice from an older listing, or one queued after finishListing emptied the queue, returns
    // without touching the pane.
    if (generation != m_listGeneration || m_pending.empty())
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    const OpenFiles& files = openFiles();
    std::vector<unsigned char> bytes;
    while (m_pendingNext < m_pending.size() && elapsed.elapsed() < kSliceMilliseconds) {
        const std::size_t i = m_pendingNext;
        const std::uint32_t number = m_pending[i].classNumber;
        // Adjacent uses of one class form a run [i, end), and the class is read and parsed once
        // for the run. Pending class numbers 4, 4, 7 give the run [0, 2) for class 4 and [2, 3)
        // for class 7.
        std::size_t end = i;
        while (end < m_pending.size() && m_pending[end].classNumber == number)
            ++end;
        // The run is consumed before any reading, so when its class cannot be read or parsed its
        // uses are skipped and not listed.
        m_pendingNext = end;
        if (number >= m_classes.size() || !files.readClassBytes(m_classes[number], bytes))
            continue;
        const DetachedParse parsed = parseDetached(bytes);
        if (!parsed.tree)
            continue;
        const std::vector<ClassReference> refs = classReferences(parsed.tree);
        const ReferenceTexts texts(parsed.tree);
        const std::string& className = files.className(m_classes[number]);
        // Each use is matched back to the reference with the same place and byte start to get its
        // words; a use with no such reference is left out of the pane.
        for (std::size_t u = i; u < end; ++u) {
            for (const ClassReference& ref : refs) {
                if (ref.place == m_pending[u].place && ref.bytes.start == m_pending[u].byteStart) {
                    m_pane->addUse(className, texts.member(ref), texts.place(ref), texts.text(ref),
                                   m_pending[u].byteStart);
                    break;
                }
            }
        }
    }
    // The note is rewritten each slice as progress, such as "listing 120 of 300…", and replaced by
    // resultsNote once the queue empties.
    if (m_pendingNext < m_pending.size()) {
        m_pane->finish(QStringLiteral("listing %1 of %2\u2026").arg(m_pendingNext).arg(m_pending.size()));
        QTimer::singleShot(0, this, [this, generation] { listSlice(generation); });
        return;
    }
    // Clearing the queue is what ends isListing and the loop of finishListing.
    m_pending.clear();
    m_pane->finish(resultsNote());
}

void CReferenceSearches::finishListing()
{
    // Runs slices directly until the queue is empty; a slice still queued then finds m_pending
    // empty and returns.
    while (!m_pending.empty())
        listSlice(m_listGeneration);
}

QString CReferenceSearches::resultsNote() const
{
    // Three cases in order: while indexing it says how far it came, such as "40 of 300 classes";
    // an index with fewer classes than are open was cancelled; otherwise the listing is complete.
    if (m_indexing)
        return QStringLiteral("the index is still being built (%1 of %2 classes)").arg(m_next).arg(m_classes.size());
    if (m_index->classCount() < m_classes.size())
        return QStringLiteral("the index holds %1 of %2 classes (its building was cancelled)")
            .arg(m_index->classCount())
            .arg(m_classes.size());
    return QStringLiteral("done");
}

std::vector<IndexedUse> CReferenceSearches::subclassUses(const std::string& internalName, bool all) const
{
    std::vector<IndexedUse> found;
    // A depth-first walk with `pending` as its stack. `seen` holds every name ever queued, so a
    // class is searched once even when reached through both a super class and an interface, and a
    // cycle of names ends.
    std::vector<std::string> pending{internalName};
    std::set<std::string> seen{internalName};
    const OpenFiles& files = openFiles();
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        // Every reference to the name is found; only those naming it as a super class or among the
        // interfaces are kept.
        for (const IndexedUse& use : m_index->find(ReferenceQuery::forClass(name))) {
            if (use.place != ReferencePlace::SuperClass && use.place != ReferencePlace::Interfaces)
                continue;
            found.push_back(use);
            // Without `all` only direct uses are kept; a number outside m_classes gives no name to
            // search further.
            if (!all || use.classNumber >= m_classes.size())
                continue;
            // The open files give dotted class names while the index is searched with internal
            // names, so p.B becomes p/B before it is searched in turn.
            const std::string subclass = replaceChar(files.className(m_classes[use.classNumber]), '.', '/');
            if (seen.insert(subclass).second)
                pending.push_back(subclass);
        }
    }
    // Sorted by class, then by byte start, so listSlice takes each class's uses as one run.
    std::sort(found.begin(), found.end(), [](const IndexedUse& a, const IndexedUse& b) {
        return a.classNumber != b.classNumber ? a.classNumber < b.classNumber : a.byteStart < b.byteStart;
    });
    return found;
}

void CReferenceSearches::findSubclasses(const ItemTarget& target, bool all)
{
    if (target.kind != ItemTarget::Kind::Class) {
        status(QStringLiteral("Select a class to list its subclasses and implementers"));
        return;
    }
    const QString title = QStringLiteral("%1 subclasses and implementers of %2")
                              .arg(all ? QStringLiteral("all") : QStringLiteral("direct"), toWidgetText(target.title()));
    listResults(title, subclassUses(target.owner, all));
}

void CReferenceSearches::findOverriding(const ItemTarget& target)
{
    if (target.kind != ItemTarget::Kind::Member || target.field) {
        status(QStringLiteral("Select a method to list the methods that override it"));
        return;
    }
    // This search lists in one go rather than in slices. Clearing the queue and bumping the
    // listing generation stop a listing under way from adding its uses under this title.
    m_pending.clear();
    ++m_listGeneration;
    m_dock->show();
    m_pane->begin(QStringLiteral("methods that override %1").arg(toWidgetText(target.title())));
    const OpenFiles& files = openFiles();
    std::vector<unsigned char> bytes;
    std::set<std::uint32_t> classes;
    // The classes of every subclass at any depth are gathered; the set keeps each class once, in
    // number order, even when it names a super class and several interfaces.
    for (const IndexedUse& use : subclassUses(target.owner, true))
        classes.insert(use.classNumber);
    // Each subclass is read again for the methods it declares.
    for (std::uint32_t number : classes) {
        if (number >= m_classes.size() || !files.readClassBytes(m_classes[number], bytes))
            continue;
        const DetachedParse parsed = parseDetached(bytes);
        if (!parsed.tree)
            continue;
        const ConstantPoolView pool(parsed.tree);
        const ClassNodes nodes(parsed.tree);
        // Whether the class is an interface changes how its method declarations are written.
        const bool inInterface = static_cast<bool>(siblingOfType(parsed.tree, T::THIS_INTERFACE));
        // Walks each method info under the class's methods node; a class with no methods node
        // gives no rows.
        for (RefAST info = nodes.methods ? nodes.methods->getFirstChild() : nullAST; info; info = info->getNextSibling()) {
            // A method overrides when its name and descriptor, read from the pool through their
            // indexes, equal the target's exactly; its row is placed at the byte start of its
            // method info.
            const MemberNodes parts(info);
            std::string name, descriptor;
            // Static and private methods hide or stand alone; they override nothing.
            if ((parts.accessFlags & 0x000a) == 0 && pool.utf8At(parts.nameIndex, name) && name == target.name
                && pool.utf8At(parts.descriptorIndex, descriptor) && descriptor == target.descriptor)
                m_pane->addUse(files.className(m_classes[number]), methodDeclaration(info, pool, inInterface),
                               "declaration", std::string(), dynamic_cast<const ValueAST&>(*info).byteRange().start);
        }
    }
    // The listing is complete here, so the note only says whether the index, and with it the
    // subclasses found, was still being built.
    m_pane->finish(m_indexing ? QStringLiteral("the index is still being built") : QStringLiteral("done"));
}

void CReferenceSearches::openFindInClassesDialog()
{
    // The dialog lives on the stack, and the widgets below are its children, so they go with it.
    QDialog dialog(m_frame);
    dialog.setWindowTitle(QStringLiteral("Find in Classes"));
    auto* form = new QFormLayout(&dialog);
    auto* text = new QLineEdit(&dialog);
    auto* mode = new QComboBox(&dialog);
    // The items follow the order of CReferenceNavigator::SearchMode, so currentIndex() is passed
    // on as the mode.
    mode->addItems({QStringLiteral("String, exactly"), QStringLiteral("String containing"),
                    QStringLiteral("String matching a regular expression"), QStringLiteral("Number"),
                    QStringLiteral("Any Utf8 text containing")});
    auto* matchCase = new QCheckBox(QStringLiteral("Match case"), &dialog);
    // Match case starts checked, and ignoreCase is its inverse.
    matchCase->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(QStringLiteral("Find:"), text);
    form->addRow(QStringLiteral("As:"), mode);
    form->addRow(QString(), matchCase);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel, or OK with an empty text, searches nothing.
    if (dialog.exec() == QDialog::Accepted && !text->text().isEmpty())
        findInClasses(text->text(), mode->currentIndex(), !matchCase->isChecked());
}
