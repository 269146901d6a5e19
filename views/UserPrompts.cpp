#include "UserPrompts.hpp"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

class QtUserPrompts : public UserPrompts {
public:
    QString openFileName(QWidget* parent, const QStringList& filters) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(QStringLiteral(";;")));
    }

    QString openFolderName(QWidget* parent) override
    {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Open Folder"));
    }

    int runModal(QDialog& dialog) override { return dialog.exec(); }

    void showError(const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
        box.exec();
    }
};

QtUserPrompts g_qtPrompts;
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
