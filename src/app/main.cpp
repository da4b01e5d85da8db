#include "platform/bundle/Bundle.h"

#include <QApplication>
#include <QMainWindow>
#include <QShortcut>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString appName = bundle::infoValue(QStringLiteral("CFBundleExecutable"));
    QApplication::setApplicationName(appName);
    QMainWindow window;
    window.setObjectName(QStringLiteral("mainWindow"));
    window.setWindowTitle(appName);
    window.resize(1000, 700);
    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    QObject::connect(quit, &QShortcut::activated, &window, &QMainWindow::close);
    window.show();
    return app.exec();
}
