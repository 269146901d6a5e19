#include "CReferenceNavigator.hpp"

#include "CClassListPane.hpp"
#include "CCodePane.hpp"
#include "CCodeTabs.hpp"
#include "CHexPane.hpp"
#include "CJClassList.hpp"
#include "CJClassSource.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CUsagesPane.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "CodeListing.hpp"
#include "Declarations.hpp"
#include "DetachedParse.hpp"
#include "JavaTypes.hpp"
#include "ReferenceTexts.hpp"
#include "Text.hpp"
#include "WidgetText.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <utility>

using T = ClassFileTokenTypes;

namespace {

// A slice of indexing: short enough that the window answers within a tenth
// of a second.
constexpr qint64 kSliceMilliseconds = 40;
constexpr std::uint32_t kNoItem = 0xffffffffu;

// The node an item of the class tree stands for, from the child indexes of
// its path below the top item, and its parent and pool number.
struct ItemNode {
    RefAST node;
    RefAST parent;
    int poolIndex = -1;
};

ItemNode nodeOfPath(const RefAST& root, const std::vector<int>& path)
{
    ItemNode found;
    if (!root || path.empty())
        return found;
    RefAST node = root;
    for (int i = 0; node && i < path[0]; ++i)
        node = node->getNextSibling();
    for (std::size_t level = 1; node && level < path.size(); ++level) {
        found.parent = node;
        RefAST child = node->getFirstChild();
        for (int i = 0; child && i < path[level]; ++i)
            child = child->getNextSibling();
        node = child;
    }
    found.node = node;
    if (found.parent && found.parent->getType() == T::CONSTANT_POOL)
        found.poolIndex = path.back() + 1;
    return found;
}

// The items whose value is an index into the constant pool.
bool isPoolIndexItem(const RefAST& node, const RefAST& parent)
{
    static const std::set<int> indexTypes = {
        T::NAME_AND_TYPE_INDEX, T::NAME,          T::TYPE,            T::SIGNATURE,        T::SIGNATURE_INDEX,
        T::STRING_INDEX,        T::VALUE_INDEX,   T::INNER_CLASS_NAME, T::ATTR_SOURCE_FILE, T::CLASS_INDEX,
        T::CLASS_INFO,          T::EXCEPTION_CLASS, T::CATCH_TYPE,    T::INNER_CLASS_INFO, T::OUTER_CLASS_INFO,
        T::REFERENCE_INDEX,     T::ATTR_CONSTANT_VALUE,
    };
    const int parentType = parent ? parent->getType() : 0;
    if (node->getType() == T::TYPE && (parentType == T::ATTR_STACK_MAP_LOCALS || parentType == T::ATTR_STACK_MAP_ITEMS))
        return false; // a verification type
    return indexTypes.count(node->getType()) > 0;
}

// The innermost Code attribute on the path to an item, or null.
RefAST enclosingCode(const RefAST& root, const std::vector<int>& path)
{
    RefAST code;
    for (std::size_t length = 1; length <= path.size(); ++length) {
        const std::vector<int> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(length));
        const RefAST node = nodeOfPath(root, prefix).node;
        if (node && node->getType() == T::ATTR_CODE)
            code = node;
    }
    return code;
}

std::vector<int> pathOf(QTreeWidgetItem* item)
{
    std::vector<int> path;
    for (; item && item->parent(); item = item->parent())
        path.insert(path.begin(), item->parent()->indexOfChild(item));
    return path;
}

// The declaration of a member in `className` or, as the JVM resolves it, in
// its super classes and interfaces: the class that declares it and the
// member's node. Classes come through the class sources (what is open).
bool findDeclaration(const std::string& className, const ItemTarget& target, std::set<std::string>& seen,
                     std::string& declaringClass, RefAST& member, int depth = 0)
{
    if (depth > 64 || !seen.insert(className).second)
        return false;
    CJClassSource source;
    const RefAST root = source.loadClass(className);
    if (!root)
        return false;
    const ConstantPoolView pool(root);
    const ClassNodes nodes(root);
    for (RefAST info = target.field ? (nodes.fields ? nodes.fields->getFirstChild() : nullAST)
                                    : (nodes.methods ? nodes.methods->getFirstChild() : nullAST);
         info; info = info->getNextSibling()) {
        const MemberNodes parts(info);
        std::string name, descriptor;
        if (pool.utf8At(parts.nameIndex, name) && pool.utf8At(parts.descriptorIndex, descriptor) && name == target.name
            && descriptor == target.descriptor) {
            declaringClass = className;
            member = info;
            return true;
        }
    }
    std::string super;
    pool.classNameAt(shortValue(childOfType(childOfType(nodes.header, T::EXTENDS), T::CLASS_INFO)), super);
    std::vector<std::string> interfaces;
    for (const RefAST& item : childrenOfType(childOfType(nodes.header, T::IMPLEMENTS), T::CLASS_INFO)) {
        std::string name;
        if (pool.classNameAt(shortValue(item), name))
            interfaces.push_back(name);
    }
    // Fields: the interfaces, then the super class; methods: the super
    // classes first, then the interfaces.
    if (!target.field && !super.empty() && findDeclaration(super, target, seen, declaringClass, member, depth + 1))
        return true;
    for (const std::string& name : interfaces)
        if (findDeclaration(name, target, seen, declaringClass, member, depth + 1))
            return true;
    return target.field && !super.empty() && findDeclaration(super, target, seen, declaringClass, member, depth + 1);
}

} // namespace

CReferenceNavigator::CReferenceNavigator(CMainFrame* frame)
    : m_frame(frame), m_index(std::make_unique<ReferenceIndex>())
{
    m_pane = new CUsagesPane;
    m_dock = new QDockWidget(QStringLiteral("Usages"), frame);
    m_dock->setObjectName(QStringLiteral("UsagesDock"));
    m_dock->setWidget(m_pane);
    frame->addDockWidget(Qt::BottomDockWidgetArea, m_dock);
    m_dock->hide();

    const auto command = [this, frame](const QString& text, const QKeySequence& key, const QString& tip) {
        auto* action = new QAction(text, frame);
        action->setShortcut(key);
        action->setStatusTip(tip);
        frame->addAction(action);
        return action;
    };
    m_findUsages = command(QStringLiteral("Find &Usages"), QKeySequence(Qt::ALT | Qt::Key_F7),
                           QStringLiteral("List every use of what the selected item refers to"));
    m_findInClasses = command(QStringLiteral("&Find in Classes..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                              QStringLiteral("List every use of a string, a number or a text"));
    m_goToDeclaration = command(QStringLiteral("Go to &Declaration"), QKeySequence(Qt::CTRL | Qt::Key_B),
                                QStringLiteral("Go to what the selected item refers to"));
    m_back = command(QStringLiteral("&Back"), QKeySequence(Qt::ALT | Qt::Key_Left),
                     QStringLiteral("Go back to the place visited before"));
    m_forward = command(QStringLiteral("&Forward"), QKeySequence(Qt::ALT | Qt::Key_Right),
                        QStringLiteral("Go forward again"));
    m_subclasses = command(QStringLiteral("&Subclasses and Implementers"), QKeySequence(),
                           QStringLiteral("List the classes that extend or implement the selected class directly"));
    m_allSubclasses = command(QStringLiteral("&All Subclasses and Implementers"), QKeySequence(),
                              QStringLiteral("List every class that extends or implements the selected class"));
    m_overriding = command(QStringLiteral("&Overriding Methods"), QKeySequence(),
                           QStringLiteral("List the methods that override the selected method"));
    m_back->setIcon(frame->style()->standardIcon(QStyle::SP_ArrowBack));
    m_forward->setIcon(frame->style()->standardIcon(QStyle::SP_ArrowForward));

    QMenu* navigate = new QMenu(QStringLiteral("&Navigate"), frame);
    navigate->addActions({m_back, m_forward});
    navigate->addSeparator();
    navigate->addActions({m_goToDeclaration, m_findUsages, m_findInClasses});
    navigate->addActions({m_subclasses, m_allSubclasses, m_overriding});
    navigate->addSeparator();
    navigate->addAction(m_dock->toggleViewAction());
    // Before Help, as menus of the kind stand.
    QAction* help = frame->menuBar()->actions().isEmpty() ? nullptr : frame->menuBar()->actions().last();
    frame->menuBar()->insertMenu(help, navigate);
    frame->toolBar()->addSeparator();
    frame->toolBar()->addAction(m_back);
    frame->toolBar()->addAction(m_forward);

    COpcodeTree* tree = frame->opcodeTree();
    // The tree's context menu (built by the class editor) shows these first.
    tree->addAction(m_goToDeclaration);
    tree->addAction(m_findUsages);

    connect(m_findUsages, &QAction::triggered, this, [this] { findUsages(selectedTarget()); });
    connect(m_findInClasses, &QAction::triggered, this, &CReferenceNavigator::openFindInClassesDialog);
    connect(m_subclasses, &QAction::triggered, this, [this] { findSubclasses(selectedTarget(), false); });
    connect(m_allSubclasses, &QAction::triggered, this, [this] { findSubclasses(selectedTarget(), true); });
    connect(m_overriding, &QAction::triggered, this, [this] { findOverriding(selectedTarget()); });
    connect(m_goToDeclaration, &QAction::triggered, this, &CReferenceNavigator::goToDeclaration);
    connect(m_back, &QAction::triggered, this, &CReferenceNavigator::back);
    connect(m_forward, &QAction::triggered, this, &CReferenceNavigator::forward);
    connect(m_pane, &CUsagesPane::useActivated, this,
            [this](const QString& className, std::uint32_t offset) { goTo(className.toStdString(), offset); });


    // Each place the user moves to is remembered, so that Back can return
    // to the one before.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_navigating)
            return;
        const Place now = currentPlace();
        if (m_lastPlace && !m_lastPlace->className.empty() && m_lastPlace->className != now.className) {
            m_backPlaces.push_back(*m_lastPlace);
            m_forwardPlaces.clear();
            updateHistoryActions();
        }
        m_lastPlace = now;
    });
    // Items that point somewhere are links: underlined under the mouse in the
    // Meaning column, followed by Ctrl+click or Enter.
    tree->setMouseTracking(true);
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    // The Code tab shows its own links; following one goes through here,
    // for the history.
    CCodePane* code = frame->codeTabs()->codePane();
    connect(code, &CCodePane::followRequested, this, &CReferenceNavigator::goToDeclaration);
    connect(code, &CCodePane::instructionRequested, this, &CReferenceNavigator::goToInstruction);
    code->addAction(m_goToDeclaration);
    code->addAction(m_findUsages);
    // The item under the mouse goes with the items of the class shown.
    connect(tree->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_hovered = nullptr; });
    connect(tree->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_hovered = nullptr; });
    qApp->installEventFilter(this);
    updateHistoryActions();
}

CReferenceNavigator::~CReferenceNavigator()
{
    qApp->removeEventFilter(this);
}

void CReferenceNavigator::status(const QString& text)
{
    m_frame->statusBarWidget()->showMessage(text);
}

// ---- The index ----

void CReferenceNavigator::startIndexing()
{
    const unsigned generation = ++m_generation;
    m_index = std::make_unique<ReferenceIndex>();
    m_classes = openFiles().allClasses();
    m_next = 0;
    m_indexing = true;
    m_backPlaces.clear();
    m_forwardPlaces.clear();
    m_lastPlace.reset();
    updateHistoryActions();
    QTimer::singleShot(0, this, [this, generation] { indexSlice(generation); });
}

void CReferenceNavigator::cancelIndexing()
{
    ++m_generation;
    m_indexing = false;
}

void CReferenceNavigator::indexSlice(unsigned generation)
{
    if (generation != m_generation || !m_indexing)
        return; // cancelled, or another file opened
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<unsigned char> bytes;
    const OpenFiles& files = openFiles();
    while (m_next < m_classes.size() && elapsed.elapsed() < kSliceMilliseconds) {
        const auto number = static_cast<std::uint32_t>(m_next);
        if (files.readClassBytes(m_classes[m_next], bytes))
            m_index->addClass(number, bytes);
        else
            m_index->addFailure(number, "cannot be read");
        ++m_next;
    }
    if (m_next < m_classes.size()) {
        status(QStringLiteral("Indexing references: %1 of %2 classes (Escape cancels)").arg(m_next).arg(m_classes.size()));
        QTimer::singleShot(0, this, [this, generation] { indexSlice(generation); });
        return;
    }
    m_indexing = false;
    const auto countOf = [](std::size_t count, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    QString text = QStringLiteral("References indexed: %1, %2")
                       .arg(countOf(m_index->classCount(), "class", "classes"),
                            countOf(m_index->referenceCount(), "reference", "references"));
    const std::vector<IndexFailure>& failures = m_index->failures();
    if (!failures.empty()) {
        text += QStringLiteral(", %1 failed to parse (%2%3: %4)")
                    .arg(failures.size())
                    .arg(toWidgetText(files.className(m_classes[failures.front().classNumber])))
                    .arg(failures.size() > 1 ? QStringLiteral(" and others") : QString())
                    .arg(toWidgetText(failures.front().message));
    }
    status(text);
}

void CReferenceNavigator::finishIndexing()
{
    while (m_indexing)
        indexSlice(m_generation);
}

// ---- Searching ----

ItemTarget CReferenceNavigator::selectedTarget() const
{
    COpcodeTree* tree = m_frame->opcodeTree();
    const RefAST root = tree->shownRoot();
    QTreeWidgetItem* item = tree->currentItem();
    if (!root || !item)
        return ItemTarget();
    const ConstantPoolView pool(root);
    const ItemNode found = nodeOfPath(root, pathOf(item));
    // An instruction chosen in the Code tab was chosen after the tree's item
    // (a new item takes the choice back), whichever item of the method that is.
    const CCodePane* code = m_frame->codeTabs()->codePane();
    if (code->listing() && code->chosenInstruction())
        return targetOfInstruction(pool, code->listing()->instructions()[*code->chosenInstruction()]);
    return targetOfNode(pool, found.node, found.parent, found.poolIndex);
}

bool CReferenceNavigator::isLinkItem(QTreeWidgetItem* item) const
{
    COpcodeTree* tree = m_frame->opcodeTree();
    const RefAST root = tree->shownRoot();
    if (!root || !item || !item->parent())
        return false;
    const ItemNode found = nodeOfPath(root, pathOf(item));
    if (!found.node || found.poolIndex > 0)
        return false;
    const int type = found.node->getType();
    if (type == T::FIELD_INFO || type == T::METHOD_INFO || type == T::THIS_CLASS || type == T::THIS_INTERFACE)
        return false; // declarations, not references
    return isPoolIndexItem(found.node, found.parent) && shortValue(found.node) != 0;
}

void CReferenceNavigator::hoverLink(QTreeWidgetItem* item)
{
    COpcodeTree* tree = m_frame->opcodeTree();
    if (item == m_hovered)
        return;
    constexpr int kMeaningColumn = 1;
    if (m_hovered) {
        QFont font = m_hovered->font(kMeaningColumn);
        font.setUnderline(false);
        m_hovered->setFont(kMeaningColumn, font);
    }
    m_hovered = item;
    if (item) {
        QFont font = item->font(kMeaningColumn);
        font.setUnderline(true);
        item->setFont(kMeaningColumn, font);
        tree->viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        tree->viewport()->unsetCursor();
    }
}

void CReferenceNavigator::findUsages(const ItemTarget& target)
{
    if (target.kind == ItemTarget::Kind::None) {
        status(QStringLiteral("The selected item refers to no class, member, string or number"));
        return;
    }
    listResults(toWidgetText(target.title()), m_index->find(target.query()));
}

void CReferenceNavigator::findInClasses(const QString& text, int mode, bool ignoreCase)
{
    const std::string value = text.toStdString();
    ReferenceQuery query = ReferenceQuery::forClass(std::string());
    QString title = QStringLiteral("\"%1\"").arg(text);
    try {
        switch (mode) {
        case StringExact:
            query = ReferenceQuery::forString(value, TextMatch::Exact, ignoreCase);
            break;
        case StringContaining:
            query = ReferenceQuery::forString(value, TextMatch::Containing, ignoreCase);
            title = QStringLiteral("strings containing \"%1\"").arg(text);
            break;
        case StringRegex:
            query = ReferenceQuery::forString(value, TextMatch::Regex, ignoreCase);
            title = QStringLiteral("strings matching /%1/").arg(text);
            break;
        case Number: {
            NumberValue number;
            if (!ReferenceQuery::parseNumber(value, number)) {
                status(QStringLiteral("\"%1\" is no number").arg(text));
                return;
            }
            query = ReferenceQuery::forNumber(number);
            title = text;
            break;
        }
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

void CReferenceNavigator::listResults(const QString& title, const std::vector<IndexedUse>& uses)
{
    m_dock->show();
    m_pane->begin(title);
    m_pending = uses;
    m_pendingNext = 0;
    const unsigned generation = ++m_listGeneration;
    if (m_pending.empty()) {
        m_pane->finish(resultsNote());
        return;
    }
    listSlice(generation);
    m_pane->tree()->setFocus();
    if (QTreeWidgetItem* first = m_pane->tree()->topLevelItem(0))
        m_pane->tree()->setCurrentItem(first);
}

// The words of each use are read again from its class, class by class,
// for a slice of time at once.
void CReferenceNavigator::listSlice(unsigned generation)
{
    if (generation != m_listGeneration || m_pending.empty())
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    const OpenFiles& files = openFiles();
    std::vector<unsigned char> bytes;
    while (m_pendingNext < m_pending.size() && elapsed.elapsed() < kSliceMilliseconds) {
        const std::size_t i = m_pendingNext;
        const std::uint32_t number = m_pending[i].classNumber;
        std::size_t end = i;
        while (end < m_pending.size() && m_pending[end].classNumber == number)
            ++end;
        m_pendingNext = end;
        if (number >= m_classes.size() || !files.readClassBytes(m_classes[number], bytes))
            continue;
        const DetachedParse parsed = parseDetached(bytes);
        if (!parsed.tree)
            continue;
        const std::vector<ClassReference> refs = classReferences(parsed.tree);
        const ReferenceTexts texts(parsed.tree);
        const std::string& className = files.className(m_classes[number]);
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
    if (m_pendingNext < m_pending.size()) {
        m_pane->finish(QStringLiteral("listing %1 of %2\u2026").arg(m_pendingNext).arg(m_pending.size()));
        QTimer::singleShot(0, this, [this, generation] { listSlice(generation); });
        return;
    }
    m_pending.clear();
    m_pane->finish(resultsNote());
}

void CReferenceNavigator::finishListing()
{
    while (!m_pending.empty())
        listSlice(m_listGeneration);
}

QString CReferenceNavigator::resultsNote() const
{
    if (m_indexing)
        return QStringLiteral("the index is still being built (%1 of %2 classes)").arg(m_next).arg(m_classes.size());
    if (m_index->classCount() < m_classes.size())
        return QStringLiteral("the index holds %1 of %2 classes (its building was cancelled)")
            .arg(m_index->classCount())
            .arg(m_classes.size());
    return QStringLiteral("done");
}

std::vector<IndexedUse> CReferenceNavigator::subclassUses(const std::string& internalName, bool all) const
{
    std::vector<IndexedUse> found;
    std::vector<std::string> pending{internalName};
    std::set<std::string> seen{internalName};
    const OpenFiles& files = openFiles();
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        for (const IndexedUse& use : m_index->find(ReferenceQuery::forClass(name))) {
            if (use.place != ReferencePlace::SuperClass && use.place != ReferencePlace::Interfaces)
                continue;
            found.push_back(use);
            if (!all || use.classNumber >= m_classes.size())
                continue;
            const std::string subclass = replaceChar(files.className(m_classes[use.classNumber]), '.', '/');
            if (seen.insert(subclass).second)
                pending.push_back(subclass);
        }
    }
    std::sort(found.begin(), found.end(), [](const IndexedUse& a, const IndexedUse& b) {
        return a.classNumber != b.classNumber ? a.classNumber < b.classNumber : a.byteStart < b.byteStart;
    });
    return found;
}

void CReferenceNavigator::findSubclasses(const ItemTarget& target, bool all)
{
    if (target.kind != ItemTarget::Kind::Class) {
        status(QStringLiteral("Select a class to list its subclasses and implementers"));
        return;
    }
    const QString title = QStringLiteral("%1 subclasses and implementers of %2")
                              .arg(all ? QStringLiteral("all") : QStringLiteral("direct"), toWidgetText(target.title()));
    listResults(title, subclassUses(target.owner, all));
}

void CReferenceNavigator::findOverriding(const ItemTarget& target)
{
    if (target.kind != ItemTarget::Kind::Member || target.field) {
        status(QStringLiteral("Select a method to list the methods that override it"));
        return;
    }
    m_pending.clear();
    ++m_listGeneration;
    m_dock->show();
    m_pane->begin(QStringLiteral("methods that override %1").arg(toWidgetText(target.title())));
    const OpenFiles& files = openFiles();
    std::vector<unsigned char> bytes;
    std::set<std::uint32_t> classes;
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
        const bool inInterface = static_cast<bool>(siblingOfType(parsed.tree, T::THIS_INTERFACE));
        for (RefAST info = nodes.methods ? nodes.methods->getFirstChild() : nullAST; info; info = info->getNextSibling()) {
            const MemberNodes parts(info);
            std::string name, descriptor;
            // Static and private methods hide or stand alone; they override nothing.
            if ((parts.accessFlags & 0x000a) == 0 && pool.utf8At(parts.nameIndex, name) && name == target.name
                && pool.utf8At(parts.descriptorIndex, descriptor) && descriptor == target.descriptor)
                m_pane->addUse(files.className(m_classes[number]), methodDeclaration(info, pool, inInterface),
                               "declaration", std::string(), dynamic_cast<const ValueAST&>(*info).byteRange().start);
        }
    }
    m_pane->finish(m_indexing ? QStringLiteral("the index is still being built") : QStringLiteral("done"));
}

void CReferenceNavigator::openFindInClassesDialog()
{
    QDialog dialog(m_frame);
    dialog.setWindowTitle(QStringLiteral("Find in Classes"));
    auto* form = new QFormLayout(&dialog);
    auto* text = new QLineEdit(&dialog);
    auto* mode = new QComboBox(&dialog);
    mode->addItems({QStringLiteral("String, exactly"), QStringLiteral("String containing"),
                    QStringLiteral("String matching a regular expression"), QStringLiteral("Number"),
                    QStringLiteral("Any Utf8 text containing")});
    auto* matchCase = new QCheckBox(QStringLiteral("Match case"), &dialog);
    matchCase->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(QStringLiteral("Find:"), text);
    form->addRow(QStringLiteral("As:"), mode);
    form->addRow(QString(), matchCase);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted && !text->text().isEmpty())
        findInClasses(text->text(), mode->currentIndex(), !matchCase->isChecked());
}

// ---- Places ----

CReferenceNavigator::Place CReferenceNavigator::currentPlace() const
{
    Place place;
    place.className = m_frame->classList()->selectedName();
    COpcodeTree* tree = m_frame->opcodeTree();
    place.itemSelected = tree->currentItem() != nullptr;
    place.itemPath = pathOf(tree->currentItem());
    // Only the expanded items and their children are walked: no more than
    // the tree can show. Paths are carried down rather than asked of each
    // item, which would count its siblings.
    std::vector<std::pair<QTreeWidgetItem*, std::vector<int>>> pending;
    if (QTreeWidgetItem* top = tree->topLevelItem(0))
        pending.emplace_back(top, std::vector<int>());
    while (!pending.empty()) {
        auto [item, path] = std::move(pending.back());
        pending.pop_back();
        if (!item->isExpanded())
            continue;
        for (int i = 0; i < item->childCount(); ++i) {
            std::vector<int> childPath = path;
            childPath.push_back(i);
            pending.emplace_back(item->child(i), std::move(childPath));
        }
        place.expanded.push_back(std::move(path));
    }
    const CCodePane* code = m_frame->codeTabs()->codePane();
    if (code->listing() && code->chosenInstruction())
        place.instructionByte = code->listing()->fileRangeOf(*code->chosenInstruction()).start;
    place.scroll = tree->verticalScrollBar()->value();
    return place;
}

bool CReferenceNavigator::selectClass(const std::string& className)
{
    CJClassList* list = m_frame->classList();
    if (list->selectedName() == className)
        return true;
    m_frame->classListPane()->clearFilter();
    // Unfolds the header above the class's line when one hides it.
    return list->selectClassNamed(className) && list->selectedName() == className;
}

bool CReferenceNavigator::showPlace(const Place& place)
{
    m_navigating = true;
    const bool shown = selectClass(place.className);
    if (shown) {
        COpcodeTree* tree = m_frame->opcodeTree();
        const auto itemAt = [tree](const std::vector<int>& path) {
            QTreeWidgetItem* item = tree->topLevelItem(0);
            for (int index : path)
                item = item && index < item->childCount() ? item->child(index) : nullptr;
            return item;
        };
        for (const std::vector<int>& path : place.expanded)
            if (QTreeWidgetItem* item = itemAt(path))
                item->setExpanded(true);
        QTreeWidgetItem* item = place.itemSelected ? tree->topLevelItem(0) : nullptr;
        for (int index : place.itemPath) {
            if (!item || index >= item->childCount())
                break;
            item = item->child(index);
        }
        if (item) {
            for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            tree->setCurrentItem(item);
        }
        if (place.instructionByte)
            m_frame->codeTabs()->codePane()->chooseInstructionAtByte(*place.instructionByte);
        // The tree lays its items out later; its scroll range must hold the
        // place's position now.
        tree->doItemsLayout();
        tree->verticalScrollBar()->setValue(place.scroll);
    }
    m_navigating = false;
    m_lastPlace = currentPlace();
    return shown;
}

void CReferenceNavigator::pushBack()
{
    const Place here = currentPlace();
    if (!here.className.empty())
        m_backPlaces.push_back(here);
    m_forwardPlaces.clear();
}

bool CReferenceNavigator::goTo(const std::string& className, std::uint32_t byteOffset, bool outermostItem)
{
    const std::size_t before = m_backPlaces.size();
    pushBack();
    m_navigating = true;
    const bool shown = selectClass(className);
    if (shown && byteOffset != kNoItem) {
        m_frame->hexPane()->setCursorOffset(byteOffset);
        COpcodeTree* tree = m_frame->opcodeTree();
        QTreeWidgetItem* item = tree->currentItem();
        const auto startOf = [](QTreeWidgetItem* at) {
            return static_cast<std::uint32_t>(at->data(0, COpcodeTree::kByteRangeRole).toPoint().x());
        };
        if (outermostItem && item) {
            while (item->parent() && item->parent()->parent() && startOf(item->parent()) == byteOffset)
                item = item->parent();
            tree->setCurrentItem(item);
        }
    }
    m_navigating = false;
    if (!shown) {
        m_backPlaces.resize(before);
        status(QStringLiteral("%1 is not in what is open").arg(toWidgetText(className)));
    }
    m_lastPlace = currentPlace();
    updateHistoryActions();
    return shown;
}

void CReferenceNavigator::back()
{
    if (m_backPlaces.empty())
        return;
    m_forwardPlaces.push_back(currentPlace());
    const Place place = m_backPlaces.back();
    m_backPlaces.pop_back();
    showPlace(place);
    updateHistoryActions();
}

void CReferenceNavigator::forward()
{
    if (m_forwardPlaces.empty())
        return;
    m_backPlaces.push_back(currentPlace());
    const Place place = m_forwardPlaces.back();
    m_forwardPlaces.pop_back();
    showPlace(place);
    updateHistoryActions();
}

void CReferenceNavigator::updateHistoryActions()
{
    m_back->setEnabled(!m_backPlaces.empty());
    m_forward->setEnabled(!m_forwardPlaces.empty());
}

void CReferenceNavigator::goToInstruction(std::size_t instruction)
{
    const CodeListing* listing = m_frame->codeTabs()->codePane()->listing();
    if (!listing || instruction >= listing->instructionCount())
        return;
    pushBack();
    // The hex pane's cursor selects the code in the tree, which chooses the
    // instruction in the Code tab.
    m_frame->hexPane()->setCursorOffset(listing->fileRangeOf(instruction).start);
    m_lastPlace = currentPlace();
    updateHistoryActions();
}

void CReferenceNavigator::goToDeclaration()
{
    COpcodeTree* tree = m_frame->opcodeTree();
    const RefAST root = tree->shownRoot();
    if (!root)
        return;
    // An operand of the instruction chosen in the Code tab: a branch or a
    // switch's target goes to its instruction; a pool entry that names no
    // class or member (a string, a number, a call site) goes to the entry.
    const CCodePane* code = m_frame->codeTabs()->codePane();
    const ItemNode found = nodeOfPath(root, pathOf(tree->currentItem()));
    std::uint32_t operandEntry = 0;
    const bool onInstruction = code->listing() && code->chosenInstruction();
    if (onInstruction) {
        if (const std::optional<OperandLink> link = code->followedLink()) {
            if (link->kind == OperandLink::Kind::Instruction) {
                goToInstruction(link->targetInstruction);
                return;
            }
            operandEntry = link->poolIndex;
        }
    }
    // A pc of an exception table, line number or local variable entry goes
    // to the instruction at that offset of its code.
    if (!onInstruction && found.node
        && (found.node->getType() == T::START_PC || found.node->getType() == T::END_PC
            || found.node->getType() == T::HANDLER_PC)) {
        const RefAST codeBytes = childOfType(enclosingCode(root, pathOf(tree->currentItem())), T::CODE_BYTES);
        const std::vector<unsigned char>* bytes = byteArrayValue(codeBytes);
        const std::uint16_t pc = shortValue(found.node);
        if (bytes && pc < bytes->size()) {
            pushBack();
            m_frame->hexPane()->setCursorOffset(dynamic_cast<const ValueAST&>(*codeBytes).byteRange().start + pc);
            m_lastPlace = currentPlace();
            updateHistoryActions();
        } else {
            status(QStringLiteral("pc %1 is outside the code").arg(pc));
        }
        return;
    }
    const ItemTarget target = selectedTarget();
    switch (target.kind) {
    case ItemTarget::Kind::Class:
        goTo(javaClassName(target.owner), kNoItem);
        return;
    case ItemTarget::Kind::Member: {
        std::set<std::string> seen;
        std::string declaring;
        RefAST member;
        if (findDeclaration(target.owner, target, seen, declaring, member))
            goTo(javaClassName(declaring), dynamic_cast<const ValueAST&>(*member).byteRange().start, true);
        else
            status(QStringLiteral("%1 is not declared in what is open").arg(toWidgetText(target.title())));
        return;
    }
    default:
        break;
    }
    // Any other index into the pool goes to its entry.
    const ConstantPoolView pool(root);
    const std::uint32_t index = operandEntry ? operandEntry
        : !onInstruction && found.node && found.poolIndex < 0 && isPoolIndexItem(found.node, found.parent)
        ? shortValue(found.node)
        : 0;
    const RefAST entry = index ? pool.entry(index) : nullAST;
    if (entry)
        goTo(m_frame->classList()->selectedName(), dynamic_cast<const ValueAST&>(*entry).byteRange().start, true);
    else
        status(QStringLiteral("The selected item refers to nothing to go to"));
}

bool CReferenceNavigator::eventFilter(QObject* watched, QEvent* event)
{
    COpcodeTree* tree = m_frame->opcodeTree();
    if (watched == tree->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            QTreeWidgetItem* item = tree->itemAt(at);
            const bool inMeaning = tree->columnCount() > 1 && tree->columnAt(at.x()) == 1;
            hoverLink(inMeaning && isLinkItem(item) ? item : nullptr);
        } else if (event->type() == QEvent::Leave) {
            hoverLink(nullptr);
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && item) {
                tree->setCurrentItem(item);
                goToDeclaration();
                return true;
            }
        }
    } else if (watched == tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isLinkItem(tree->currentItem())) {
            goToDeclaration();
            return true;
        }
    }
    // While the index is being built, Escape anywhere in the window cancels
    // it, and still does what it does where it is pressed (clearing the
    // class filter, say).
    if (event->type() == QEvent::KeyPress && m_indexing) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_frame && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelIndexing();
            status(QStringLiteral("Indexing of references cancelled: %1 of %2 classes indexed")
                       .arg(m_index->classCount())
                       .arg(m_classes.size()));
        }
    }
    // The mouse's side buttons anywhere in the window go back and forward.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (widget && widget->window() == m_frame
            && (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton)) {
            mouse->button() == Qt::BackButton ? back() : forward();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
