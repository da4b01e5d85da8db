#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace shell {

// Pictures and paper: the open-picture panel, the drop view's hand-over and
// File ▸ Print and Page Setup on one printer shared for the whole run.
class PictureCommands {
public:
    struct Links {
        QWidget *window = nullptr;
        QString appName;
        std::function<bool()> saveMenuStatus; // false: another command holds it
        std::function<void()> loadMenuStatus;
        std::function<QString()> openFolder; // the openFolder preference
        // The picture as the export reads it; null when there is none.
        std::function<QImage()> composition;
        // The print and page set-up panels; answer whether to go on. Tests
        // put their own (no real queue, ever).
        std::function<bool(QPrinter &)> printPanel;
        std::function<bool(QPrinter &)> pageSetupPanel;
        // Shows the alert of a print that could not be made.
        std::function<void(const QString &message)> printFailed;
    };

    explicit PictureCommands(Links links);
    ~PictureCommands();
    PictureCommands(const PictureCommands &) = delete;
    PictureCommands &operator=(const PictureCommands &) = delete;

    // Lets the user pick picture files and reports each to the system log.
    void openFile1();
    // A picture dropped on the drop view: nothing is done with it.
    void openImage2(const QString &) {}

    void printPlain();
    void pageSetup();

    QPrinter &printer() const { return *m_printer; }
    // The open panel's file types, in order.
    static const QStringList &pictureTypes();
    // Paints `image` fitted into the printable area of `printer`, its aspect
    // kept, centred across the page at the top; false when no page could be
    // begun.
    static bool printImage(QPrinter &printer, const QImage &image);

private:
    void reportPrintFailure();

    Links m_links;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace shell
