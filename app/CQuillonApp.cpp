#include "CQuillonApp.hpp"

#include "CAboutDlg.hpp"
#include "CClassEditor.hpp"
#include "CCompareFrame.hpp"
#include "CClassListPane.hpp"
#include "CJClassList.hpp"
#include "CJClassRecord.hpp"
#include "ClassListGroups.hpp"
#include "CMainFrame.hpp"
#include "CProblemsPane.hpp"
#include "ClassCheckRun.hpp"
#include "ClassChecks.hpp"
#include "COpcodeTree.hpp"
#include "CQuillonDoc.hpp"
#include "CReferenceNavigator.hpp"
#include "FileOpening.hpp"
#include "OpenFiles.hpp"
#include "ClassLoading.hpp"
#include "Text.hpp"
#include "FolderListing.hpp"
#include "LoadDiagnostics.hpp"
#include "NestedArchive.hpp"
#include "OtherFileClasses.hpp"
#include "UserPrompts.hpp"
#include "WidgetText.hpp"

#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDockWidget>
#include <QFile>
#include <QShortcut>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

std::vector<std::string> localPaths(const QStringList& paths)
{
    std::vector<std::string> local;
    for (const QString& path : paths)
        local.push_back(QFile::encodeName(path).toStdString());
    return local;
}

QStringList widgetPaths(const std::vector<std::string>& paths)
{
    QStringList shown;
    for (const std::string& path : paths)
        shown << QFile::decodeName(QByteArray::fromStdString(path));
    return shown;
}

} // namespace

CQuillonApp::CQuillonApp() = default;

CQuillonApp::~CQuillonApp() = default;

QStringList CQuillonApp::openFileFilters()
{
    return {
        QStringLiteral("Java Files(*.jar *.zip *.class)"),
        QStringLiteral("Jar Files (*.jar)"),
        QStringLiteral("Zip Files (*.zip)"),
        QStringLiteral("Class Files (*.class)"),
        QStringLiteral("Modules and Web Archives (*.jmod *.war)"),
    };
}

bool CQuillonApp::InitInstance(const QStringList& arguments)
{
    // Settings (the recent-file list) live under this organisation and
    // application name: on Windows the registry key of the same name.
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));

    m_pDocument = std::make_unique<CQuillonDoc>(m_recentFiles);
    m_pMainWnd = std::make_unique<CMainFrame>();
    CMainFrame* frame = m_pMainWnd.get();
    connect(m_pDocument.get(), &CQuillonDoc::titleChanged, frame, &QWidget::setWindowTitle);
    connect(frame->fileOpenAction(), &QAction::triggered, this, &CQuillonApp::OnFileOpen);
    connect(frame->fileOpenFolderAction(), &QAction::triggered, this, &CQuillonApp::OnFileOpenFolder);
    connect(frame, &CMainFrame::fileDropped, this,
            [this](const QString& path) { OpenFile(QFile::encodeName(path).toStdString()); });
    connect(frame, &CMainFrame::filesDropped, this, [this](const QStringList& paths) { OpenSeveralFiles(localPaths(paths)); });
    connect(frame->fileAddToOpenAction(), &QAction::triggered, this, &CQuillonApp::OnFileAddToOpenFiles);
    connect(frame->recentFilesMenu(), &QMenu::aboutToShow, this, &CQuillonApp::fillRecentFilesMenu);
    connect(frame->fileNewAction(), &QAction::triggered, this, &CQuillonApp::OnFileNew);
    connect(frame->appAboutAction(), &QAction::triggered, this, &CQuillonApp::OnAppAbout);
    connect(frame->fileCompareWithAction(), &QAction::triggered, this, &CQuillonApp::OnFileCompareWith);
    connect(frame->fileCompareWithFolderAction(), &QAction::triggered, this, &CQuillonApp::OnFileCompareWithFolder);
    connect(frame->compareSelectedAction(), &QAction::triggered, this, &CQuillonApp::OnCompareSelected);
    m_editor = new CClassEditor(*this, *frame, *m_pDocument);
    frame->setCloseGuard([this] { return m_editor->mayCloseFile(); });
    frame->classList()->setShowClassTree(
        [this](antlr::RefAST root, const std::string& className) { ShowClassTree(root, className); });
    frame->classList()->setShowListedClass(
        [this](const ListedClassRef& ref, const std::string& className) { ShowListedClass(ref, className); });
    m_pDocument->OnNewDocument();
    m_navigator = std::make_unique<CReferenceNavigator>(frame);

    // Every class of the open file is checked while the Problems pane shows;
    // Escape stops the run, as a new File > Open does.
    m_classCheck = new ClassCheckRun(*frame->classList(), *frame->statusBarWidget(), m_classProblems, this);
    connect(frame->problemsDock(), &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown && m_pMainWnd->classList()->totalCount() > 0 && !isListingFolder())
            m_classCheck->start();
    });
    // Turning meanings on fills them anew: the problems' messages go back in.
    connect(frame->viewMeaningsAction(), &QAction::toggled, this,
            [this] { m_pMainWnd->opcodeTree()->markProblems(m_shownProblems); });
    // Escape belongs to the filter box and the panes while no run is under way.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), frame);
    stop->setEnabled(false);
    connect(stop, &QShortcut::activated, m_classCheck, &ClassCheckRun::cancel);
    connect(m_classCheck, &ClassCheckRun::runningChanged, stop, &QShortcut::setEnabled);

    frame->show();

    // The files named on the command line are opened as File > Open opens
    // the files chosen in its dialog.
    if (arguments.size() > 1)
        OpenSeveralFiles(localPaths(arguments.mid(1)));
    return true;
}

void CQuillonApp::OnAppAbout()
{
    CAboutDlg about(m_pMainWnd.get());
    userPrompts().runModal(about);
}

void CQuillonApp::OnFileOpen()
{
    const QStringList chosen = userPrompts().openFileNames(m_pMainWnd.get(), openFileFilters());
    if (chosen.isEmpty())
        return;
    OpenSeveralFiles(localPaths(chosen));
}

void CQuillonApp::OnFileAddToOpenFiles()
{
    const QStringList chosen = userPrompts().openFileNames(m_pMainWnd.get(), openFileFilters());
    if (chosen.isEmpty())
        return;
    AddToOpenFiles(localPaths(chosen));
}

void CQuillonApp::OnFileOpenFolder()
{
    const QString chosen = userPrompts().openFolderName(m_pMainWnd.get());
    if (chosen.isEmpty())
        return;
    OpenFile(QFile::encodeName(chosen).toStdString());
}

void CQuillonApp::OnFileNew()
{
    m_pDocument->OnNewDocument();
}

void CQuillonApp::OpenFile(const std::string& path)
{
    // Unsaved edits are saved, dropped or keep the file open, as the user says.
    if (m_editor && !m_editor->mayCloseFile())
        return;
    const unsigned generation = clearWhatIsOpen();
    m_strPath = path;

    if (isFolderPath(m_strPath)) {
        openFiles().openFolder(m_strPath);
        m_folderWalk = std::make_unique<FolderWalk>(openFiles().files().front().path);
        m_pDocument->SetPathName(QFile::decodeName(QByteArray::fromStdString(m_strPath)), true);
        m_editor->fileOpened(m_strPath);
        continueFolderListing(generation);
        return;
    }
    // Resets the class sources, then lists the one class of a class file
    // (parsed and cached on the way) or the class entries of an archive.
    openFiles().open({m_strPath});
    m_pDocument->SetPathName(QFile::decodeName(QByteArray::fromStdString(m_strPath)), true);
    m_editor->fileOpened(m_strPath);
    showListedClasses();
    m_navigator->startIndexing();
    showArchiveDisagreements(openFiles().files().front().disagreements);
}

unsigned CQuillonApp::clearWhatIsOpen()
{
    const unsigned generation = ++m_openGeneration;
    m_folderWalk.reset();
    m_classCheck->reset();
    m_classProblems.reset();
    m_navigator->cancelIndexing();
    m_pMainWnd->classListPane()->clearFilter();
    m_pMainWnd->classList()->DeleteAllItems();
    m_pMainWnd->opcodeTree()->deleteAllItems();
    m_pMainWnd->showClassBytes(nullptr);
    setShownClass(nullptr, std::string());
    return generation;
}

void CQuillonApp::OpenSeveralFiles(const std::vector<std::string>& paths)
{
    if (paths.size() <= 1) {
        if (!paths.empty())
            OpenFile(paths.front());
        return;
    }
    if (m_editor && !m_editor->mayCloseFile())
        return;
    clearWhatIsOpen();
    m_strPath = paths.front();
    // Every file is listed at once here, a folder too: only one folder
    // alone is listed in steps.
    openFiles().open(paths);
    m_pDocument->SetPathNames(widgetPaths(paths), true);
    m_editor->fileOpened(m_strPath);
    showListedClasses();
    m_navigator->startIndexing();
    showArchiveDisagreements(allDisagreements());
}

void CQuillonApp::AddToOpenFiles(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    if (openFiles().files().empty()) {
        OpenSeveralFiles(paths);
        return;
    }
    // A folder still being listed in steps is listed with the others at once.
    if (isListingFolder()) {
        std::vector<std::string> all{m_strPath};
        all.insert(all.end(), paths.begin(), paths.end());
        OpenSeveralFiles(all);
        return;
    }
    // What is open stays open, edits included: the new files come last.
    m_classCheck->reset();
    m_classProblems.reset();
    m_navigator->cancelIndexing();
    openFiles().add(paths);
    std::vector<std::string> all;
    for (const ::OpenFile& file : openFiles().files())
        all.push_back(file.path);
    m_pDocument->SetPathNames(widgetPaths(all), true);
    CJClassList* list = m_pMainWnd->classList();
    list->setGroups(classListGroups(openFiles().files()));
    if (list->selectedName().empty())
        list->SelectFirstItem();
    if (m_pMainWnd->problemsDock()->isVisible())
        m_classCheck->start();
    if (m_editor)
        m_editor->updateCommands();
    m_navigator->startIndexing();
    showArchiveDisagreements(allDisagreements());
}

void CQuillonApp::OpenRecentFile(int entry)
{
    const QList<QStringList> sets = m_recentFiles.entrySets();
    if (entry < 0 || entry >= sets.size())
        return;
    OpenSeveralFiles(localPaths(sets.at(entry)));
}

void CQuillonApp::fillRecentFilesMenu()
{
    QMenu* menu = m_pMainWnd->recentFilesMenu();
    menu->clear();
    const QList<QStringList> sets = m_recentFiles.entrySets();
    for (int i = 0; i < sets.size(); ++i) {
        const QStringList& paths = sets.at(i);
        // A '&' of a file's name is shown, not taken for a mnemonic.
        QString name = QFileInfo(paths.front()).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(name);
        if (paths.size() > 1)
            text += QStringLiteral(" +%1 more").arg(paths.size() - 1);
        QAction* action = menu->addAction(text);
        action->setStatusTip(paths.join(QStringLiteral(", ")));
        connect(action, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
    }
    if (sets.isEmpty())
        menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

std::vector<std::string> CQuillonApp::allDisagreements() const
{
    // With several files each clause names its file.
    const std::vector<::OpenFile>& files = openFiles().files();
    std::vector<std::string> clauses;
    for (const ::OpenFile& file : files)
        for (const std::string& clause : file.disagreements)
            clauses.push_back(files.size() > 1 ? QFileInfo(QFile::decodeName(QByteArray::fromStdString(file.path)))
                                                         .fileName()
                                                         .toStdString() +
                                                     ": " + clause
                                               : clause);
    return clauses;
}

void CQuillonApp::showArchiveDisagreements(const std::vector<std::string>& disagreements)
{
    // A warning in the status bar; every clause in its tooltip.
    QStatusBar* status = m_pMainWnd->statusBarWidget();
    QStringList clauses;
    for (const std::string& clause : disagreements)
        clauses << QString::fromUtf8(clause.data(), static_cast<int>(clause.size()));
    status->setToolTip(clauses.join(QLatin1Char('\n')));
    if (clauses.isEmpty())
        return;
    status->showMessage(clauses.size() == 1
                            ? QStringLiteral("Warning: %1").arg(clauses.front())
                            : QStringLiteral("Warning: %1 (and %2 more: see the tooltip)").arg(clauses.front()).arg(clauses.size() - 1));
}

void CQuillonApp::showReadingDisagreements()
{
    // A class that the one just loaded names was found only through the
    // viewer's own readings of entry names, where the JVM would not find it:
    // a warning like the archive's own disagreements, added to their tooltip.
    QStringList clauses;
    for (const auto& [archive, clause] : takeReadingDisagreements()) {
        const std::string line = QFileInfo(QFile::decodeName(QByteArray::fromStdString(archive))).fileName().toStdString() +
                                 ": " + clause;
        clauses << QString::fromUtf8(line.data(), static_cast<int>(line.size()));
    }
    if (clauses.isEmpty())
        return;
    QStatusBar* status = m_pMainWnd->statusBarWidget();
    const QString earlier = status->toolTip();
    status->setToolTip(earlier.isEmpty() ? clauses.join(QLatin1Char('\n')) : earlier + QLatin1Char('\n') + clauses.join(QLatin1Char('\n')));
    status->showMessage(QStringLiteral("Warning: %1").arg(clauses.join(QStringLiteral("; "))));
}

void CQuillonApp::continueFolderListing(unsigned generation)
{
    if (generation != m_openGeneration || !m_folderWalk)
        return; // another file was opened meanwhile
    // About a frame's worth of walking, then the window's events.
    constexpr qint64 kStepMilliseconds = 15;
    QElapsedTimer elapsed;
    elapsed.start();
    bool more = true;
    while (more && elapsed.elapsed() < kStepMilliseconds)
        more = m_folderWalk->step(256);
    if (more) {
        m_pMainWnd->statusBarWidget()->showMessage(
            QStringLiteral("Listing the folder: %1 files so far").arg(m_folderWalk->entriesVisited()));
        QTimer::singleShot(0, this, [this, generation] { continueFolderListing(generation); });
        return;
    }
    openFiles().setFolderClasses(0, m_folderWalk->classFiles());
    m_folderWalk.reset();
    m_pMainWnd->statusBarWidget()->clearMessage();
    showListedClasses();
    m_navigator->startIndexing();
}

void CQuillonApp::showListedClasses()
{
    CJClassList* list = m_pMainWnd->classList();
    list->setGroups(classListGroups(openFiles().files()));
    list->SelectFirstItem();
    if (m_pMainWnd->problemsDock()->isVisible())
        m_classCheck->start();
}

void CQuillonApp::ShowListedClass(const ListedClassRef& ref, const std::string& className)
{
    // One plain file loads its classes by name through the class cache, as
    // it always has; with several files a name may be listed by two of
    // them, and a nested archive's class is read from that archive.
    if (openFiles().files().size() <= 1 && className.find(kNestedSeparator) == std::string::npos) {
        CJClassRecord record;
        record.load(className);
        ShowClassTree(record.syntaxTree(), className);
        return;
    }
    // The edits are of the first file's classes (made while it was open alone).
    if (ref.file == 0 && m_editor && m_editor->editedBytes(className)) {
        ShowClassTree(nullptr, className);
        return;
    }
    const LoadedListedClass loaded = openFiles().loadListedClass(ref);
    showClass(loaded.tree, className, &loaded);
    showReadingDisagreements();
}

void CQuillonApp::ShowClassTree(antlr::RefAST root, const std::string& className)
{
    showClass(root, className, nullptr);
    showReadingDisagreements();
}

void CQuillonApp::showClass(antlr::RefAST root, const std::string& className, const LoadedListedClass* listed)
{
    // An edited class shows as its edits left it, parsed from its new bytes.
    if (const ClassFileBytes* edited = m_editor && !listed ? m_editor->editedBytes(className) : nullptr) {
        std::string problem;
        root = parseClassBytes(*edited, problem);
        m_pMainWnd->opcodeTree()->ShowClass(root, className);
        setShownClass(root, className);
        m_pMainWnd->showClassBytes(std::make_shared<const std::vector<unsigned char>>(*edited));
        m_editor->updateCommands();
        return;
    }
    m_pMainWnd->opcodeTree()->ShowClass(root, className);
    setShownClass(root, className);
    // The bytes beside the tree: those the tree was parsed from, or those of
    // the class that failed, with where its parse stopped.
    const std::size_t nested = className.rfind(kNestedSeparator);
    const std::string internalName =
        replaceChar(nested == std::string::npos ? className : className.substr(nested + 2), '.', '/');
    // A line of the open files is marked alone: another file may list a
    // sound class of the same name.
    CJClassList* list = m_pMainWnd->classList();
    const auto markShownClass = [&] {
        if (listed && list->chosenPosition() >= 0)
            list->markPosition(static_cast<std::size_t>(list->chosenPosition()));
        else
            list->markClass(className);
    };
    if (root) {
        std::optional<ListedClassRef> ref;
        if (listed && list->chosenPosition() >= 0)
            ref = list->refAtPosition(static_cast<std::size_t>(list->chosenPosition()));
        m_shownProblems = m_classProblems.of(root, ref);
        m_pMainWnd->opcodeTree()->markProblems(m_shownProblems);
        m_pMainWnd->problemsPane()->setProblems(m_shownProblems);
        if (!m_shownProblems.empty())
            markShownClass();
        m_pMainWnd->showClassBytes(listed ? listed->bytes : cachedClassBytes(internalName));
        if (m_editor)
            m_editor->updateCommands();
        return;
    }
    m_shownProblems.clear();
    const LoadFailure* failure = earlierLoadFailure(internalName);
    // A failure noted under the name is this line's only when it read the
    // same bytes: another file may list a class of that name too.
    if (listed && failure && !(failure->bytes && listed->bytes && *failure->bytes == *listed->bytes))
        failure = nullptr;
    if (listed && !failure) {
        markShownClass();
        m_pMainWnd->problemsPane()->setProblems({});
        m_pMainWnd->showClassBytes(listed->bytes);
        m_pMainWnd->statusBarWidget()->showMessage(toWidgetText(className + ": " + listed->problem));
        if (m_editor)
            m_editor->updateCommands();
        return;
    }
    if (failure && !failure->message.empty())
        markShownClass();
    if (failure && !failure->message.empty())
        m_pMainWnd->problemsPane()->setParseFailure(failure->message, static_cast<std::uint32_t>(failure->stopOffset));
    else
        m_pMainWnd->problemsPane()->setProblems({});
    if (failure && failure->bytes && !failure->message.empty() && m_pMainWnd->viewReadBeforeFaultAction()->isChecked())
        m_pMainWnd->opcodeTree()->ShowReadBeforeFault(failure->message, static_cast<std::uint32_t>(failure->stopOffset),
                                                      failure->readBeforeFault, className);
    if (failure && failure->bytes)
        m_pMainWnd->showParseFailure(failure->bytes, failure->stopOffset, failure->message);
    else
        m_pMainWnd->showClassBytes(nullptr);
    if (m_editor)
        m_editor->updateCommands();
}

void CQuillonApp::setShownClass(antlr::RefAST root, const std::string& className)
{
    m_shownRoot = root;
    m_shownName = root ? className : std::string();
    m_pMainWnd->fileCompareWithAction()->setEnabled(static_cast<bool>(root));
    m_pMainWnd->fileCompareWithFolderAction()->setEnabled(static_cast<bool>(root));
}

namespace {

// "p.K (lib.jar)": the class and the file it came from.
QString comparedTitle(const std::string& className, const std::string& path)
{
    const QString file = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
    return file.isEmpty() ? toWidgetText(className) : QStringLiteral("%1 (%2)").arg(toWidgetText(className), file);
}

const QString kCompareTitle = QStringLiteral("Compare");

} // namespace

void CQuillonApp::OnFileCompareWith()
{
    const QString chosen = userPrompts().openFileName(m_pMainWnd.get(), openFileFilters());
    if (!chosen.isEmpty())
        CompareWith(QFile::encodeName(chosen).toStdString());
}

void CQuillonApp::OnFileCompareWithFolder()
{
    const QString chosen = userPrompts().openFolderName(m_pMainWnd.get());
    if (!chosen.isEmpty())
        CompareWith(QFile::encodeName(chosen).toStdString());
}

void CQuillonApp::CompareWith(const std::string& otherPath)
{
    if (!m_shownRoot)
        return;
    const QString otherFile = QFile::decodeName(QByteArray::fromStdString(otherPath));
    antlr::RefAST other;
    std::string otherName;
    {
        const OtherFileClasses classes(otherPath);
        const std::vector<std::string>& names = classes.names();
        if (names.empty()) {
            userPrompts().showError(kCompareTitle,
                                    classes.openProblem().empty()
                                        ? QStringLiteral("%1 holds no classes.").arg(otherFile)
                                        : QStringLiteral("%1: %2").arg(otherFile, toWidgetText(classes.openProblem())));
            return;
        }
        if (isClassFilePath(otherPath)) {
            otherName = names.front();
        } else {
            QStringList items;
            for (const std::string& name : names)
                items << toWidgetText(name);
            const auto same = std::lower_bound(names.begin(), names.end(), m_shownName);
            const int proposed = same != names.end() && *same == m_shownName ? static_cast<int>(same - names.begin()) : 0;
            const QString chosen = userPrompts().chooseItem(m_pMainWnd.get(), kCompareTitle,
                                                            QStringLiteral("Class of %1:").arg(otherFile), items, proposed);
            if (chosen.isEmpty())
                return;
            const int row = static_cast<int>(items.indexOf(chosen));
            if (row < 0) {
                userPrompts().showError(kCompareTitle, QStringLiteral("%1 holds no class %2.").arg(otherFile, chosen));
                return;
            }
            otherName = names[static_cast<std::size_t>(row)];
        }
        std::string problem;
        other = classes.load(otherName, problem);
        if (!other) {
            userPrompts().showError(kCompareTitle, toWidgetText(otherName + ": " + problem));
            return;
        }
    }
    showComparison(m_shownRoot, comparedTitle(m_shownName, m_strPath), other, comparedTitle(otherName, otherPath));
}

void CQuillonApp::OnCompareSelected()
{
    const CJClassList& list = *m_pMainWnd->classList();
    std::vector<std::size_t> positions = list.selectedPositions();
    if (positions.size() != 2)
        return;
    if (static_cast<std::ptrdiff_t>(positions[1]) == list.chosenPosition())
        std::swap(positions[0], positions[1]);
    const bool severalFiles = openFiles().files().size() > 1;
    antlr::RefAST trees[2];
    QString titles[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = list.nameAtPosition(positions[i]);
        const std::optional<ListedClassRef> ref = list.refAtPosition(positions[i]);
        std::string problem;
        // Each line's own class: the same name in two files may be two classes.
        if (ref && (severalFiles || name.find(kNestedSeparator) != std::string::npos)) {
            const LoadedListedClass loaded = openFiles().loadListedClass(*ref);
            trees[i] = loaded.tree;
            problem = loaded.problem;
        } else {
            trees[i] = loadClassForComparison(name, problem);
        }
        if (!trees[i]) {
            userPrompts().showError(kCompareTitle, toWidgetText(name + ": " + problem));
            return;
        }
        titles[i] = ref && severalFiles ? comparedTitle(name, openFiles().files()[ref->file].path) : toWidgetText(name);
    }
    showComparison(trees[0], titles[0], trees[1], titles[1]);
}

void CQuillonApp::showComparison(antlr::RefAST left, const QString& leftTitle, antlr::RefAST right,
                                 const QString& rightTitle)
{
    // A window of its own, closed with the main window.
    auto* compare = new CCompareFrame(left, leftTitle, right, rightTitle, m_pMainWnd.get());
    compare->show();
    compare->nextDifferenceAction()->trigger(); // the first difference, if any
}
