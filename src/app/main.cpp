#include "app/AppDelegate.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Closing the main window ends the program; the delegate decides when.
    QApplication::setQuitOnLastWindowClosed(false);
    app::AppDelegate delegate;
    // Paths handed over by the file manager (Exec=orrery %F); Qt has taken
    // its own options out of the arguments already.
    delegate.start(QCoreApplication::arguments().mid(1));
    return app.exec();
}
