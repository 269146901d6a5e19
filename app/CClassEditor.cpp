/*
 * Connects the frame's Edit, Undo, Redo and Save actions, and a context menu on the opcode tree,
 * to edits of the class the tree shows. Each edit command gathers a ShownClass: the class name,
 * the bytes to edit (the session's edited bytes, else the cached class), the parsed root, and the
 * ItemTarget that the current item's byte range points at. The edit library turns these into an
 * EditOutcome. apply records it per class in the EditSession, and showAgain rebuilds the tree,
 * restoring the open items and the current item by index path. updateCommands follows every change
 * and every move of the current item.
 */
#include "CClassEditor.hpp"

#include "CFlagsDlg.hpp"
#include "CJClassList.hpp"
#include "CMainFrame.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonApp.hpp"
#include "CQuillonDoc.hpp"
#include "ClassCache.hpp"
#include "ClassFileTokenTypes.hpp"
#include "FileOpening.hpp"
#include "FileSaving.hpp"
#include "JarSignature.hpp"
#include "NestedArchive.hpp"
#include "OpenFiles.hpp"
#include "Text.hpp"
#include "TreeBuilding.hpp"
#include "UserPrompts.hpp"
#include "WidgetText.hpp"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include <charconv>
#include <cmath>
#include <functional>

namespace {

using T = ClassFileTokenTypes;

// Only ValueAST nodes carry a byte range; any other node, and a null one, yields a default
// ByteRange.
ByteRange rangeOfNode(const RefAST& node)
{
    const auto* value = dynamic_cast<const ValueAST*>(node.get());
    return value ? value->byteRange() : ByteRange{};
}

// The tree keeps an item's bytes as a QPoint under kByteRangeRole, with x the start and y the end.
// A null item, a negative start, or an end not past the start gives the empty range. An item
// without the role reads as (0, 0) and is empty too. E.g. (10, 14) gives bytes 10 to 14, while
// (10, 10) gives none.
ByteRange rangeOfItem(const QTreeWidgetItem* item)
{
    const QPoint range = item ? item->data(0, COpcodeTree::kByteRangeRole).toPoint() : QPoint(-1, -1);
    if (range.x() < 0 || range.y() <= range.x())
        return {};
    return {static_cast<std::uint32_t>(range.x()), static_cast<std::uint32_t>(range.y())};
}

// Visits every node of the class, with its parent.
void forEachNode(const RefAST& first, const RefAST& parent, const std::function<void(const RefAST&, const RefAST&)>& visit)
{
    // Depth first and in document order: each node is visited before its children, then its next
    // sibling follows. The nodes of the first chain get `parent` as their parent.
    for (RefAST node = first; node; node = node->getNextSibling()) {
        visit(node, parent);
        forEachNode(node->getFirstChild(), node, visit);
    }
}

// What an item of the tree stands for, found by its bytes.
struct ItemTarget {
    // Pool indexes start at 1, so 0 here means the item lies in no pool entry.
    int poolIndex = 0;              // the pool entry that holds the item
    // The entry node at poolIndex; Edit Value is enabled only when this is set.
    RefAST poolEntry;
    RefAST accessFlags;             // the item is these access flags
    RefAST flagsOwner;              // THIS_CLASS/THIS_INTERFACE, FIELD_INFO or METHOD_INFO
    // True when the item lies within the VERSION node's bytes: the version item or any part of it.
    bool version = false;
    RefAST attribute;               // ATTRIBUTE_INFO_LENGTH of the attribute the item is
};

// Finds the targets by bytes alone: containment for the version and for pool entries, exact
// equality for access flags and attributes. A null root or an item without bytes returns an
// ItemTarget with nothing set.
ItemTarget targetOf(const RefAST& root, const QTreeWidgetItem* item)
{
    ItemTarget target;
    const ByteRange range = rangeOfItem(item);
    if (!root || range.size() == 0)
        return target;
    for (RefAST top = root; top; top = top->getNextSibling()) {
        if (top->getType() == T::VERSION && rangeOfNode(top).start <= range.start && range.end <= rangeOfNode(top).end)
            target.version = true;
        if (top->getType() != T::CONSTANT_POOL)
            continue;
        // Counts from 1, as pool indexes do. CONSTANT_CONTINUED slots, the second slot of a long
        // or double, still advance the count, though they are never targets. For children Utf8,
        // Long, Continued, Class, the Class entry gets index 4.
        int index = 1;
        for (RefAST entry = top->getFirstChild(); entry; entry = entry->getNextSibling(), ++index) {
            const ByteRange entryRange = rangeOfNode(entry);
            // When several entries contain the item, the last one in pool order wins.
            if (entry->getType() != T::CONSTANT_CONTINUED && entryRange.start <= range.start && range.end <= entryRange.end) {
                target.poolIndex = index;
                target.poolEntry = entry;
            }
        }
    }
    // Access flags match only by exact range, and flags under an INNER_CLASS entry are skipped, so
    // Edit Flags is not offered for them. An attribute matches by its own range or by its first
    // child's. The type check keeps an attribute whose first child is another attribute from
    // taking that attribute's item. A later match in the walk replaces an earlier one.
    forEachNode(root, nullAST, [&](const RefAST& node, const RefAST& parent) {
        if (node->getType() == T::ACCESS_FLAGS && rangeOfNode(node) == range && parent &&
            parent->getType() != T::INNER_CLASS) {
            target.accessFlags = node;
            target.flagsOwner = parent;
        }
        // The attribute's own item, or the item of its kind right under it.
        if (node->getType() == T::ATTRIBUTE_INFO_LENGTH &&
            (rangeOfNode(node) == range || (node->getFirstChild() && rangeOfNode(node->getFirstChild()) == range &&
                                            node->getFirstChild()->getType() != T::ATTRIBUTE_INFO_LENGTH)))
            target.attribute = node;
    });
    return target;
}

// Where the tree stands: its open items and its current item, as paths of
// child indexes from the top, which survive the tree being built again.
struct TreeState {
    // Paths of the expanded items, each parent before its children.
    std::vector<std::vector<int>> expanded;
    // Empty when the tree has no current item.
    std::vector<int> current;
};

// Walks from the item up to the top, putting each index in front. The second child of the first
// top-level item gives {0, 1}; a null item gives an empty path.
std::vector<int> pathOf(const QTreeWidgetItem* item)
{
    std::vector<int> path;
    for (; item; item = item->parent()) {
        const QTreeWidgetItem* parent = item->parent();
        // The index lookups take non-const pointers, hence the casts; a top-level item is found
        // through its tree widget.
        path.insert(path.begin(), parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(item))
                                         : item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
    }
    return path;
}

// Descends only under expanded items, so an expanded item beneath a collapsed one is not kept and
// comes back collapsed.
void collectExpanded(QTreeWidgetItem* item, TreeState& state)
{
    if (!item->isExpanded())
        return;
    state.expanded.push_back(pathOf(item));
    for (int i = 0; i < item->childCount(); ++i)
        collectExpanded(item->child(i), state);
}

TreeState treeStateOf(QTreeWidget& tree)
{
    TreeState state;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        collectExpanded(tree.topLevelItem(i), state);
    state.current = pathOf(tree.currentItem());
    return state;
}

// The item at `path`, or the deepest one on the way when the path no longer
// leads that far (a removed attribute's item).
QTreeWidgetItem* itemAt(QTreeWidget& tree, const std::vector<int>& path)
{
    // An empty path, as pathOf gives when there is no current item, or a top index past the
    // rebuilt tree gives null.
    if (path.empty() || path[0] >= tree.topLevelItemCount())
        return nullptr;
    QTreeWidgetItem* item = tree.topLevelItem(path[0]);
    for (std::size_t i = 1; i < path.size() && item; ++i) {
        // Stops at the deepest item that still exists: the path {2, 5, 1}, where item 2 now has
        // three children, gives item 2.
        if (path[i] >= item->childCount())
            break;
        item = item->child(path[i]);
    }
    return item;
}

// Expands parents before children, in the order they were collected, then makes the old current
// item current again and scrolls to it. When that item is gone, its deepest surviving ancestor on
// the path becomes current.
void restoreTreeState(QTreeWidget& tree, const TreeState& state)
{
    for (const std::vector<int>& path : state.expanded)
        if (QTreeWidgetItem* item = itemAt(tree, path))
            item->setExpanded(true);
    if (QTreeWidgetItem* current = itemAt(tree, state.current)) {
        tree.setCurrentItem(current);
        tree.scrollToItem(current);
    }
}

// Steps index - 1 times from the pool's first entry, so index 3 reads the third child;
// CONSTANT_CONTINUED slots count like any other. When that slot is missing or is not a
// CONSTANT_UTF8, the result is "#" and the index, e.g. "#7".
std::string utf8At(const RefAST& root, std::uint16_t index)
{
    for (RefAST top = root; top; top = top->getNextSibling()) {
        if (top->getType() != T::CONSTANT_POOL)
            continue;
        RefAST entry = top->getFirstChild();
        for (int i = 1; entry && i < index; ++i)
            entry = entry->getNextSibling();
        if (entry && entry->getType() == T::CONSTANT_UTF8)
            return entry->getText();
    }
    return "#" + std::to_string(index);
}

// The shortest text that reads back as the same value, so that a proposal
// accepted as it stands changes nothing.
template <class T>
QString floatingText(T value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char text[64];
    // std::to_chars with no format writes the shortest form that parses back to the same value:
    // 0.1f gives "0.1", not the float's longer decimal expansion. 64 characters hold any such
    // float or double.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

// What the value dialog proposes for an entry: its value as the edit reads it.
QString valueText(const RefAST& entry)
{
    // Index parts show as "#" followed by the node's short value, e.g. "#12".
    const auto index = [](const RefAST& node) { return QStringLiteral("#%1").arg(shortValueOf(node)); };
    const RefAST first = entry->getFirstChild();
    const RefAST second = first ? first->getNextSibling() : nullAST;
    switch (entry->getType()) {
    case T::CONSTANT_UTF8: {
        // Backslashes and control characters as escapes, so that the text reads back the same.
        const QString text = toWidgetText(entry->getText());
        QString escaped;
        for (const QChar c : text) {
            if (c == QLatin1Char('\\'))
                escaped += QStringLiteral("\\\\");
            else if (c.unicode() < 0x20 || c.isSurrogate())
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
        return escaped;
    }
    case T::CONSTANT_INTEGER:
    case T::CONSTANT_LONG: return QString::fromStdString(entry->getText());
    case T::CONSTANT_FLOAT: return floatingText(static_cast<const FloatAST*>(entry.get())->getValue());
    case T::CONSTANT_DOUBLE: return floatingText(static_cast<const DoubleAST*>(entry.get())->getValue());
    case T::CONSTANT_CLASS:
    case T::CONSTANT_METHODTYPE:
    case T::CONSTANT_MODULE:
    // These carry their index as the entry's own value, not in a child.
    case T::CONSTANT_PACKAGE: return index(entry);
    case T::CONSTANT_STRING: return index(first);
    case T::CONSTANT_FIELDREF:
    case T::CONSTANT_METHODREF:
    // A field or method reference reads as its class and name-and-type indexes joined by a dot,
    // e.g. "#5.#12".
    case T::CONSTANT_INTERFACEMETHODREF: return index(first) + QLatin1Char('.') + index(second);
    // A method handle reads as its kind number, a colon and the reference index, e.g. "6:#20".
    case T::CONSTANT_METHODHANDLE: return QString::number(shortValueOf(first)) + QLatin1Char(':') + index(second);
    // Any other type reads as its first two children's values joined by a colon, e.g. "#3:#8".
    default: return index(first) + QLatin1Char(':') + index(second);
    }
}

} // namespace

// What an edit starts from, gathered by shownClass for each command: the dotted class name, the
// bytes to edit, the parsed root and the target of the current item.
struct CClassEditor::ShownClass {
    std::string name;
    ClassFileBytes bytes;
    RefAST root;
    ItemTarget target;
};

// Binds the frame's actions to the commands and builds a context menu of the edit actions, with
// Strip Debug after a separator. These are the frame's own QAction objects, so updateCommands
// enabling one affects every place it appears.
CClassEditor::CClassEditor(CQuillonApp& app, CMainFrame& frame, CQuillonDoc& document)
    : QObject(&frame), m_app(app), m_frame(frame), m_document(document)
{
    connect(frame.editValueAction(), &QAction::triggered, this, &CClassEditor::editValue);
    connect(frame.editFlagsAction(), &QAction::triggered, this, &CClassEditor::editFlags);
    connect(frame.editVersionAction(), &QAction::triggered, this, &CClassEditor::editVersion);
    connect(frame.removeAttributeAction(), &QAction::triggered, this, &CClassEditor::removeAttribute);
    connect(frame.stripDebugAction(), &QAction::triggered, this, &CClassEditor::stripDebug);
    connect(frame.undoAction(), &QAction::triggered, this, &CClassEditor::undo);
    connect(frame.redoAction(), &QAction::triggered, this, &CClassEditor::redo);
    connect(frame.fileSaveAction(), &QAction::triggered, this, &CClassEditor::save);
    connect(frame.fileSaveAsAction(), &QAction::triggered, this, &CClassEditor::saveAs);

    m_contextMenu = new QMenu(&frame);
    for (QAction* action : {frame.editValueAction(), frame.editFlagsAction(), frame.editVersionAction(),
                            frame.removeAttributeAction()})
        m_contextMenu->addAction(action);
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(frame.stripDebugAction());
    COpcodeTree* tree = frame.opcodeTree();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
        // Commands that other parts of the window gave the tree itself (going
        // to a reference, finding its uses) stand above the editing commands.
        auto* menu = new QMenu(tree);
        // Each right click builds a new menu, which is deleted when it closes, so menus do not
        // pile up under the tree.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addActions(tree->actions());
        if (!menu->isEmpty())
            menu->addSeparator();
        // m_contextMenu serves here as a list of actions; its entries, separator included, are
        // copied in.
        menu->addActions(m_contextMenu->actions());
        menu->popup(tree->viewport()->mapToGlobal(pos));
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, &CClassEditor::updateCommands);
    // Called once here so the actions start in the state that the empty session and the current
    // tree allow.
    updateCommands();
}

// Clears the previous file's edits and undo steps, and records the file's stamp as opened; that
// stamp goes with every SaveRequest until a save takes a new one. Clearing before updateCommands
// disables Undo, Redo and Save and unmarks every class.
void CClassEditor::fileOpened(const std::string& path)
{
    m_session.clear();
    m_path = path;
    m_openedStamp = fileStampOf(path);
    m_frame.classList()->setMarkedNames({});
    updateCommands();
}

const ClassFileBytes* CClassEditor::editedBytes(const std::string& className) const
{
    return m_session.currentBytes(className);
}

// Returns false when no class is shown, when the tree has no root, or when the class has neither
// edited bytes nor bytes in the cache. Edited bytes come first, so each edit builds on the last.
// The cache is keyed by slashed names: "a.b.C" is looked up as "a/b/C".
bool CClassEditor::shownClass(ShownClass& shown) const
{
    shown.name = m_app.shownClassName();
    shown.root = m_frame.opcodeTree()->shownRoot();
    if (shown.name.empty() || !shown.root)
        return false;
    if (const ClassFileBytes* edited = m_session.currentBytes(shown.name)) {
        shown.bytes = *edited;
    } else {
        const ClassBytes cached = cachedClassBytes(replaceChar(shown.name, '.', '/'));
        if (!cached)
            return false;
        shown.bytes = *cached;
    }
    shown.target = targetOf(shown.root, m_frame.opcodeTree()->currentItem());
    return true;
}

void CClassEditor::showProblem(const QString& title, const std::string& text)
{
    userPrompts().showError(title, toWidgetText(text));
}

// A failed outcome only shows its error. When record reports no change, e.g. a value accepted as
// proposed, the tree is not rebuilt.
void CClassEditor::apply(const ShownClass& shown, const EditOutcome& outcome)
{
    if (!outcome.done) {
        showProblem(QStringLiteral("Edit"), outcome.error);
        return;
    }
    if (!m_session.record(shown.name, shown.bytes, outcome))
        return; // nothing changed
    showAgain(shown.name);
}

// The tree's state is taken as index paths before ShowClassTree rebuilds the tree and is reapplied
// after, so the selection survives even when its item is removed.
void CClassEditor::showAgain(const std::string& className)
{
    COpcodeTree& tree = *m_frame.opcodeTree();
    const TreeState state = treeStateOf(tree);
    m_app.ShowClassTree(nullAST, className);
    restoreTreeState(tree, state);
    updateCommands();
}

// Offers the entry's current value, labelled with its pool index, e.g. "#12" for a string entry. A
// null string from askText means Cancel; an empty string still goes to setPoolEntry as the new
// value.
void CClassEditor::editValue()
{
    ShownClass shown;
    if (!shownClass(shown) || !shown.target.poolEntry)
        return;
    const QString text = userPrompts().askText(&m_frame, QStringLiteral("Edit Value"),
                                               QStringLiteral("#%1:").arg(shown.target.poolIndex),
                                               valueText(shown.target.poolEntry));
    if (text.isNull())
        return;
    apply(shown, setPoolEntry(shown.bytes, shown.target.poolIndex, text.toStdString()));
}

void CClassEditor::editFlags()
{
    ShownClass shown;
    if (!shownClass(shown) || !shown.target.accessFlags)
        return;
    const RefAST owner = shown.target.flagsOwner;
    FlagContext context = FlagContext::Class;
    QString ownerName = QStringLiteral("the class");
    // For a field or method, the second child holds the name index; its Utf8 text names the owner
    // in the dialog, or "#n" when the pool has no Utf8 there. Any other owner is treated as the
    // class.
    if (owner->getType() == T::FIELD_INFO || owner->getType() == T::METHOD_INFO) {
        const RefAST name = owner->getFirstChild()->getNextSibling();
        context = owner->getType() == T::FIELD_INFO ? FlagContext::Field : FlagContext::Method;
        ownerName = toWidgetText(utf8At(shown.root, shortValueOf(name)));
    }
    CFlagsDlg dialog(shortValueOf(shown.target.accessFlags), context, ownerName, &m_frame);
    if (userPrompts().runModal(dialog) != QDialog::Accepted)
        return;
    // The new flags are written at the first byte of the ACCESS_FLAGS node.
    apply(shown, setAccessFlags(shown.bytes, rangeOfNode(shown.target.accessFlags).start, dialog.flags()));
}

void CClassEditor::editVersion()
{
    ShownClass shown;
    if (!shownClass(shown) || shown.bytes.size() < 8)
        return;
    // After the four-byte magic come the minor and then the major version, each big-endian. Bytes
    // 00 00 00 34 at offsets 4 to 7 give minor 0 and major 52, proposed as "52.0".
    const unsigned minor = (shown.bytes[4] << 8) | shown.bytes[5];
    const unsigned major = (shown.bytes[6] << 8) | shown.bytes[7];
    const QString text = userPrompts().askText(&m_frame, QStringLiteral("Edit Version"),
                                               QStringLiteral("Major.minor:"), QStringLiteral("%1.%2").arg(major).arg(minor));
    if (text.isNull())
        return;
    // "61" gives 61.0 and "52.3" gives 52.3. "52." fails on its empty minor, "52.0.1" on its third
    // part, and "70000" on the 16-bit limit.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    bool okMajor = false, okMinor = true;
    const unsigned newMajor = parts.value(0).toUInt(&okMajor);
    const unsigned newMinor = parts.size() > 1 ? parts.value(1).toUInt(&okMinor) : 0;
    if (!okMajor || !okMinor || parts.size() > 2 || newMajor > 0xFFFF || newMinor > 0xFFFF) {
        showProblem(QStringLiteral("Edit"), "\"" + text.toStdString() + "\" is not a version MAJOR.MINOR (52.0)");
        return;
    }
    apply(shown, setClassVersion(shown.bytes, static_cast<std::uint16_t>(newMajor), static_cast<std::uint16_t>(newMinor)));
}

void CClassEditor::removeAttribute()
{
    ShownClass shown;
    if (!shownClass(shown) || !shown.target.attribute)
        return;
    // The attribute is named by the first byte of its ATTRIBUTE_INFO_LENGTH node.
    apply(shown, removeAttributeAt(shown.bytes, rangeOfNode(shown.target.attribute).start));
}

void CClassEditor::stripDebug()
{
    ShownClass shown;
    // Needs a shown class but no target, as it works on the class as a whole.
    if (shownClass(shown))
        apply(shown, stripDebugAttributes(shown.bytes));
}

// Undo and Redo act on the shown class's own history. The tree is rebuilt, and the two actions
// renamed, only when a step was taken.
void CClassEditor::undo()
{
    const std::string name = m_app.shownClassName();
    if (ClassEditHistory* history = m_session.history(name); history && history->undo())
        showAgain(name);
}

void CClassEditor::redo()
{
    const std::string name = m_app.shownClassName();
    if (ClassEditHistory* history = m_session.history(name); history && history->redo())
        showAgain(name);
}

// Sets unsign to false and lets the save go on when nothing is unsaved, when the path is a folder
// or a class file, or when the archive has no signature entries. Otherwise the answer decides
// both: agreeing sets unsign and continues, while declining returns false and the caller saves
// nothing.
bool CClassEditor::askToUnsign(bool& unsign)
{
    unsign = false;
    if (m_session.unsavedClasses().empty() || isFolderPath(m_path) || isClassFilePath(m_path))
        return true;
    const std::vector<std::string> signature = signatureEntriesOf(m_path);
    if (signature.empty())
        return true;
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_path))).fileName();
    const std::string text = signedArchiveRefusal(name.toStdString(), signature) +
                             ".\n\nRemove the signature (its files and the digests of the manifest) and save? The "
                             "archive then loads as an unsigned jar.";
    unsign = userPrompts().askToProceed(&m_frame, QStringLiteral("Signed Archive"), toWidgetText(text),
                                        QStringLiteral("Remove Signature and Save"));
    return unsign;
}

// With nothing unsaved it reports success without writing, which mayCloseFile takes as leave to
// close. Otherwise the request writes the unsaved classes back to the opened path, passing the
// stamp taken when it was opened.
bool CClassEditor::save()
{
    if (!m_session.hasUnsavedChanges())
        return true;
    SaveRequest request{m_path, m_openedStamp, m_path, m_session.unsavedClasses(), m_session.savedBytesOfUnsaved()};
    if (!askToUnsign(request.unsign))
        return false;
    const std::string failure = saveEditedClasses(request);
    if (!failure.empty()) {
        showProblem(QStringLiteral("Save"), failure);
        return false;
    }
    // Reached only after the write succeeds: the edits count as saved, and the file's new stamp is
    // kept for the next save.
    m_session.markAllSaved();
    m_openedStamp = fileStampOf(m_path);
    updateCommands();
    return true;
}

// Runs even with no unsaved changes, since Save As is enabled whenever a path is open; an empty
// name from the dialog means Cancel. The source stays the opened path and its stamp, while the
// target is the chosen file.
bool CClassEditor::saveAs()
{
    const QString chosen = userPrompts().saveFileName(&m_frame, QFile::decodeName(QByteArray::fromStdString(m_path)));
    if (chosen.isEmpty())
        return false;
    const std::string target = QFile::encodeName(chosen).toStdString();
    SaveRequest request{m_path, m_openedStamp, target, m_session.unsavedClasses(), m_session.savedBytesOfUnsaved()};
    if (!askToUnsign(request.unsign))
        return false;
    const std::string failure = saveEditedClasses(request);
    if (!failure.empty()) {
        showProblem(QStringLiteral("Save As"), failure);
        return false;
    }
    // The saved file is the one open from now on.
    m_session.clear();
    m_app.OpenFile(target);
    return true;
}

// Save closes the file only if the save goes through, so declining to unsign or a failed write
// keeps it open. Discard closes without writing, and any other answer keeps the file open.
bool CClassEditor::mayCloseFile()
{
    if (!m_session.hasUnsavedChanges())
        return true;
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(m_path))).fileName();
    switch (userPrompts().askUnsavedChanges(&m_frame, name)) {
    case UserPrompts::UnsavedChoice::Save: return save();
    case UserPrompts::UnsavedChoice::Discard: return true;
    default: return false;
    }
}

void CClassEditor::updateCommands()
{
    const std::string name = m_app.shownClassName();
    const ClassEditHistory* history = m_session.history(name);
    const QString undoName = history ? toWidgetText(history->undoName()) : QString();
    const QString redoName = history ? toWidgetText(history->redoName()) : QString();
    // Undo and Redo are enabled only when the history names a step, and their label then carries
    // that name after "&Undo " or "&Redo ".
    m_frame.undoAction()->setEnabled(!undoName.isEmpty());
    m_frame.undoAction()->setText(undoName.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + undoName);
    m_frame.redoAction()->setEnabled(!redoName.isEmpty());
    m_frame.redoAction()->setText(redoName.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + redoName);

    // Save needs unsaved changes, while Save As needs only an open path; the document's modified
    // flag follows the same unsaved state.
    const bool unsaved = m_session.hasUnsavedChanges();
    m_frame.fileSaveAction()->setEnabled(unsaved);
    m_frame.fileSaveAsAction()->setEnabled(!m_path.empty());
    m_document.SetModifiedFlag(unsaved);
    m_frame.classList()->setMarkedNames(m_session.changedClassNames());

    // Recomputed from the current item on each call, so moving through the tree enables only the
    // edits that item allows; Strip Debug needs no target.
    const ItemTarget target = targetOf(m_frame.opcodeTree()->shownRoot(), m_frame.opcodeTree()->currentItem());
    // With several files open a class name may stand for a class of each,
    // and a save writes one file: classes are edited with one file open.
    // A nested archive's class is not edited either: a save rewrites the
    // outer archive's own entries and copies a nested archive as it is.
    const bool nested = m_app.shownClassName().find(kNestedSeparator) != std::string::npos;
    const bool shown = static_cast<bool>(m_frame.opcodeTree()->shownRoot()) && openFiles().files().size() <= 1 && !nested;
    m_frame.editValueAction()->setEnabled(shown && target.poolEntry);
    m_frame.editFlagsAction()->setEnabled(shown && target.accessFlags);
    m_frame.editVersionAction()->setEnabled(shown && target.version);
    m_frame.removeAttributeAction()->setEnabled(shown && target.attribute);
    m_frame.stripDebugAction()->setEnabled(shown);
}
