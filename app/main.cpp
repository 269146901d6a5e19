// quillon: the desktop viewer of Java class files.
//   quillon [file.jar | file.zip | File.class]
#include "CQuillonApp.hpp"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CQuillonApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    return QApplication::exec();
}
