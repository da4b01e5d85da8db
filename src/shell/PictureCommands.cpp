/*
 * Shows the open-picture panel and prints the current composition, reaching its surroundings
 * through the callbacks in m_links. The constructor fills in missing panel and alert callbacks, so
 * those are called unchecked later, while the other links are tested at each use. Page set-up and
 * printing share m_printer, so choices made in one panel, apart from the top margin, carry over to
 * the next print. A print goes from margins to picture to panel to painting, and a missing picture
 * or a failed paint ends in the same alert.
 */
#include "shell/PictureCommands.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace shell {

// The default callbacks capture the window pointer, not this object, so the window must still
// exist whenever one of them runs.
PictureCommands::PictureCommands(Links links)
    : m_links(std::move(links)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    if (!m_links.printPanel)
        m_links.printPanel = [w = m_links.window](QPrinter &printer) {
            QPrintDialog dialog(&printer, w);
            return dialog.exec() == QDialog::Accepted;
        };
    if (!m_links.pageSetupPanel)
        m_links.pageSetupPanel = [w = m_links.window](QPrinter &printer) {
            QPageSetupDialog dialog(&printer, w);
            return dialog.exec() == QDialog::Accepted;
        };
    if (!m_links.printFailed)
        m_links.printFailed = [w = m_links.window](const QString &message) {
            ui::Alert alert(w);
            alert.setAlertStyle(ui::Alert::Style::Warning);
            alert.addButtonWithTitle(QStringLiteral("OK"));
            alert.setMessageText(message);
            alert.runModal();
        };
}

// Defined here because the header only forward declares QPrinter, and unique_ptr needs the
// complete type to delete it.
PictureCommands::~PictureCommands() = default;

const QStringList &PictureCommands::pictureTypes()
{
    static const QStringList types = {QStringLiteral("bmp"),  QStringLiteral("gif"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("jp2"), QStringLiteral("pdf"),
                                      QStringLiteral("png"),  QStringLiteral("psd"), QStringLiteral("tif"),
                                      QStringLiteral("tiff")};
    return types;
}

void PictureCommands::openFile1()
{
    // A refusal leaves before the panel and without loadMenuStatus; past this point, accepting and
    // cancelling both reach that call.
    if (m_links.saveMenuStatus && !m_links.saveMenuStatus())
        return;
    const QString openFolder = m_links.openFolder ? m_links.openFolder() : QString();
    ui::FileDialogRequest request;
    request.mode = ui::FileDialogRequest::Mode::OpenFile;
    request.allowsMultipleSelection = true;
    request.canCreateDirectories = false;
    request.title = bundle::localizedString(QStringLiteral("openFileTitle"));
    request.message = bundle::localizedString(QStringLiteral("openFileMessage"));
    request.allowedExtensions = pictureTypes();
    request.directory = core::fileExists(openFolder) ? openFolder : files::documentsFolder();
    const ui::FileDialogResult result = ui::fileDialogs().runModal(m_links.window, request);
    if (result.accepted) {
        for (const QString &path : result.paths) {
            syslogx::write(QStringLiteral("File name: %1").arg(core::getfilename(path)));
            syslogx::write(QStringLiteral("File name only: %1").arg(core::getfilenameonly(path)));
            syslogx::write(QStringLiteral("File extension: %1").arg(core::getExtension(path)));
        }
    }
    if (m_links.loadMenuStatus)
        m_links.loadMenuStatus();
}

void PictureCommands::pageSetup()
{
    m_links.pageSetupPanel(*m_printer);
}

void PictureCommands::printPlain()
{
    // The top margin stays at 3 points for the rest of the run.
    QMarginsF margins = m_printer->pageLayout().margins(QPageLayout::Point);
    // Only the top is replaced; the other three margins go back as they were read, in the same
    // unit.
    margins.setTop(3);
    m_printer->setPageMargins(margins, QPageLayout::Point);

    const QImage picture = m_links.composition ? m_links.composition() : QImage();
    if (picture.isNull()) {
        reportPrintFailure();
        return;
    }
    // Printed or cancelled is not looked at; a page that cannot be begun is
    // a print that could not be made.
    if (m_links.printPanel(*m_printer) && !printImage(*m_printer, picture))
        reportPrintFailure();
}

bool PictureCommands::printImage(QPrinter &printer, const QImage &image)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Painter coordinates start at the printable area's corner.
    const QRectF area(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    // The smaller of the two ratios sets the scale. A 600 x 1200 image in a 2400 x 3000 area has
    // ratios 4 and 2.5, so it becomes 1500 x 3000 and starts (2400 - 1500) / 2 = 450 pixels from
    // the left.
    QSizeF size = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    // Ended explicitly so that its result reaches the caller, which the painter's destructor could
    // not pass on.
    return painter.end();
}

void PictureCommands::reportPrintFailure()
{
    m_links.printFailed(
        bundle::fillFormat(bundle::localizedString(QStringLiteral("printErrorNSPrintOperation")), {m_links.appName}));
}

} // namespace shell
