// The places where the viewer waits for the user: the open-file dialog,
// modal dialogs and message boxes. The viewer reaches them only through the
// installed UserPrompts, so that tests can answer them without a display.
#ifndef QUILLON_VIEWS_USERPROMPTS_HPP
#define QUILLON_VIEWS_USERPROMPTS_HPP

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Shows the open-file dialog with `filters` ("Description (patterns)",
    // the first one selected) and returns the chosen path, or an empty
    // string when the user cancels.
    virtual QString openFileName(QWidget* parent, const QStringList& filters) = 0;
    // The same dialog, where several files may be chosen; an empty list when
    // the user cancels. Prompts that choose one file only answer with it.
    virtual QStringList openFileNames(QWidget* parent, const QStringList& filters)
    {
        const QString chosen = openFileName(parent, filters);
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    }
    // Shows the choose-a-folder dialog and returns the chosen folder, or an
    // empty string when the user cancels. Prompts that cannot ask (fakes
    // written before there was a folder dialog) answer as Cancel does.
    virtual QString openFolderName(QWidget* parent)
    {
        (void)parent;
        return QString();
    }
    // Asks the user to choose one of `items` (`current` proposed) and
    // returns it, or an empty string when the user cancels. Prompts that
    // cannot ask answer as Cancel does.
    virtual QString chooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                               int current)
    {
        (void)parent, (void)title, (void)label, (void)items, (void)current;
        return QString();
    }
    // Asks for one line of text (`text` proposed) and returns it, or a null
    // string when the user cancels. Prompts that cannot ask answer as
    // Cancel does.
    virtual QString askText(QWidget* parent, const QString& title, const QString& label, const QString& text)
    {
        (void)parent, (void)title, (void)label, (void)text;
        return QString();
    }
    // The save-file dialog, `proposed` filled in; "" when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& proposed)
    {
        (void)parent, (void)proposed;
        return QString();
    }
    // What to do with the unsaved changes of `fileName` before it is closed.
    enum class UnsavedChoice { Save, Discard, Cancel };
    virtual UnsavedChoice askUnsavedChanges(QWidget* parent, const QString& fileName)
    {
        (void)parent, (void)fileName;
        return UnsavedChoice::Cancel;
    }
    // Warns with `text` and asks whether to go on: true when the user
    // chooses the button `proceed`, false for Cancel. Prompts that cannot
    // ask answer as Cancel does.
    virtual bool askToProceed(QWidget* parent, const QString& title, const QString& text, const QString& proceed)
    {
        (void)parent, (void)title, (void)text, (void)proceed;
        return false;
    }
    // Shows `dialog` modally and returns its result.
    virtual int runModal(QDialog& dialog) = 0;
    // A message box with no owner window, the error icon and an OK button.
    virtual void showError(const QString& title, const QString& text) = 0;
};

// The installed prompts: Qt's own dialogs unless a test installed others.
UserPrompts& userPrompts();
// Installs `prompts` (not owned; nullptr goes back to Qt's dialogs) and
// returns the previous ones.
UserPrompts* installUserPrompts(UserPrompts* prompts);

#endif
