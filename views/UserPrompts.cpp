/*
 * Provides the default prompts through Qt's file dialogs, input dialogs and message boxes, behind
 * a replaceable global pointer. userPrompts() checks the pointer on every call and returns the
 * installed prompts when one is set, otherwise the static QtUserPrompts. installUserPrompts swaps
 * the pointer, does not take ownership, and returns the old value so a caller can restore it.
 */
#include "UserPrompts.hpp"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

class QtUserPrompts : public UserPrompts {
public:
    QString openFileName(QWidget* parent, const QStringList& filters) override
    {
        // Qt's file dialogs take all filters as one string separated by ";;".
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(QStringLiteral(";;")));
    }

    QStringList openFileNames(QWidget* parent, const QStringList& filters) override
    {
        return QFileDialog::getOpenFileNames(parent, QString(), QString(), filters.join(QStringLiteral(";;")));
    }

    QString openFolderName(QWidget* parent) override
    {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Open Folder"));
    }

    QString chooseItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                       int current) override
    {
        // Editable, so that a long list can be narrowed by typing a name.
        bool ok = false;
        // Only ok tells acceptance from cancel; a cancel answers with a null QString.
        const QString chosen = QInputDialog::getItem(parent, title, label, items, current, true, &ok);
        return ok ? chosen : QString();
    }

    QString askText(QWidget* parent, const QString& title, const QString& label, const QString& text) override
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
        // Accepting an empty field can give a null string, which would read as Cancel, so it
        // becomes an empty non-null string; only Cancel returns null.
        return ok ? (answer.isNull() ? QStringLiteral("") : answer) : QString();
    }

    QString saveFileName(QWidget* parent, const QString& proposed) override
    {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), proposed);
    }

    UnsavedChoice askUnsavedChanges(QWidget* parent, const QString& fileName) override
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillon"),
                        QStringLiteral("Save the changes to %1?").arg(fileName),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        switch (box.exec()) {
        case QMessageBox::Save: return UnsavedChoice::Save;
        case QMessageBox::Discard: return UnsavedChoice::Discard;
        // Any other result, including Escape or closing the box, answers Cancel.
        default: return UnsavedChoice::Cancel;
        }
    }

    bool askToProceed(QWidget* parent, const QString& title, const QString& text, const QString& proceed) override
    {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel, parent);
        const QAbstractButton* go = box.addButton(proceed, QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        // Only a click on the added button proceeds; Cancel, Escape or closing the box leave it
        // unclicked and give false.
        return box.clickedButton() == go;
    }

    int runModal(QDialog& dialog) override { return dialog.exec(); }

    void showError(const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        box.exec();
    }
};

QtUserPrompts g_qtPrompts;
// Null means no prompts are installed, so Qt's dialogs answer.
UserPrompts* g_installed = nullptr;

} // namespace

UserPrompts& userPrompts()
{
    return g_installed ? *g_installed : g_qtPrompts;
}

UserPrompts* installUserPrompts(UserPrompts* prompts)
{
    UserPrompts* previous = g_installed;
    g_installed = prompts;
    return previous;
}
