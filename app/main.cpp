// quillon: the desktop viewer of Java class files.
//   quillon [file.jar | file.zip | file.jmod | file.war | File.class | folder]
//   quillon --version
#include "CQuillonApp.hpp"
#include "DisplayCheck.hpp"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillon %s\n", QUILLON_VERSION);
        return 0;
    }
    // Without a display Qt would abort with a message about its platform
    // plugin; say what is wrong and what works instead.
    if (const char* missing = missingDisplayMessage()) {
        std::fprintf(stderr, "%s\n", missing);
        return 2;
    }
    QApplication application(argc, argv);
    CQuillonApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}
