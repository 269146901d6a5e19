// The window's side of editing: binds the Edit menu, the tree's context
// menu and File > Save to the edit library (EditHistory.hpp, FileSaving.hpp)
// and shows every edit as the class parsed again from its new bytes, with
// the tree's selection and open items kept. The edits of the open file live
// here until it is saved or another file is opened; the undo steps are kept
// per class, so switching classes in the list keeps each class's history.
#ifndef QUILLON_APP_CCLASSEDITOR_HPP
#define QUILLON_APP_CCLASSEDITOR_HPP

#include "EditHistory.hpp"
#include "SafeFileWrite.hpp"

#include <QObject>

#include <string>

class CMainFrame;
class CQuillonApp;
class CQuillonDoc;
class QMenu;
class QPoint;
class QTreeWidgetItem;

class CClassEditor : public QObject {
    Q_OBJECT
public:
    CClassEditor(CQuillonApp& app, CMainFrame& frame, CQuillonDoc& document);

    // A file or folder was opened: its edits start empty.
    void fileOpened(const std::string& path);
    // The bytes `className` has after its edits, or null when it has none.
    const ClassFileBytes* editedBytes(const std::string& className) const;
    // Before the open file goes (File > Open, a drop, closing the window):
    // true when it may, after asking Save, Discard or Cancel when there are
    // unsaved changes (and saving, when the answer is Save).
    bool mayCloseFile();

    // The commands; each reports a refusal or failure in a message box.
    void editValue();
    void editFlags();
    void editVersion();
    void removeAttribute();
    void stripDebug();
    void undo();
    void redo();
    bool save();
    bool saveAs();

    // The tree's context menu for the current item: the edit commands.
    QMenu* contextMenu() const { return m_contextMenu; }

    // Names Undo and Redo after the steps of the class shown, enables the
    // commands the current item allows, marks the changed classes and the
    // title.
    void updateCommands();

private:
    struct ShownClass;
    bool shownClass(ShownClass& shown) const;
    // Records `outcome` as a step of the class shown and shows the class.
    void apply(const ShownClass& shown, const EditOutcome& outcome);
    void showAgain(const std::string& className);
    void showProblem(const QString& title, const std::string& text);
    // Before a save of changed classes into a signed archive: asks whether
    // its signature may go (`unsign`). False when the user keeps it, and
    // nothing is to be saved.
    bool askToUnsign(bool& unsign);

    CQuillonApp& m_app;
    CMainFrame& m_frame;
    CQuillonDoc& m_document;
    EditSession m_session;
    std::string m_path;
    FileStamp m_openedStamp;
    QMenu* m_contextMenu = nullptr;
};

#endif
