/*
 * Produces the exported picture and writes it: run() reads the options, composition() reads the
 * scene back and lays it over the backdrop if asked, and exportImages1() encodes and writes the
 * result. installIn() registers run() for the sheet's export entries and startIn() triggers one of
 * them, both through the same table from code to entry. Failures travel as a null image or false
 * with a reason string, which run() hands to reportFailure() after the menus are restored.
 */
#include "project/ExportJob.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/image/ImageCodecs.h"
#include "platform/scene3d/SceneWidget.h"
#include "platform/ui/Alert.h"
#include "project/ProgressSheet.h"
#include "scene/screenView.h"

#include <QFileInfo>
#include <QPainter>

namespace project {

void ExportJob::run(int formatCode, const QString &path)
{
    QString why;
    bool written = false;
    {
        // Read first: the include box and the slider as they stand now.
        const bool include = m_links.includeBackground && m_links.includeBackground();
        const double compression = m_links.compression ? m_links.compression() : 1.0;
        const auto format = image::encodeFormatFromCode(formatCode);
        // Only these two formats take the slider's value; the others are encoded with 1.0, so a
        // slider at 85 plays no part in a PNG.
        const bool lossy = format == image::EncodeFormat::JPEG || format == image::EncodeFormat::JPEG2000;

        const int backdrop = m_links.currentBackground ? m_links.currentBackground() : 0;
        const QImage picture = composition(m_links.sceneView, include, backdrop, &why);
        if (!picture.isNull())
            written = exportImages1(picture, path, formatCode, picture.size(), lossy ? compression : 1.0, &why);
        // The pictures go before the snapshot is restored and an alert shows.
    }
    if (m_links.loadMenuStatus)
        m_links.loadMenuStatus();
    if (!written)
        reportFailure(path, why);
}

QImage ExportJob::composition(scene3d::SceneWidget *view, bool overBackdrop, int backdropIndex, QString *error)
{
    if (!view) {
        if (error)
            *error = QStringLiteral("there is no scene");
        return {};
    }
    QImage picture = imageFromSceneKitView(*view, error);
    if (!picture.isNull() && overBackdrop) {
        // Over the checkerboard (or any index without a colour) the
        // read-back goes out alone.
        QImage backdrop = backdropImage(backdropIndex, picture.size());
        if (!backdrop.isNull())
            picture = overImage3(std::move(backdrop), picture);
    }
    return picture;
}

namespace {

// Format codes 1..6 in the order of the sheet's export entries.
constexpr ProgressSheet::Entry kEntries[6] = {ProgressSheet::Entry::ExportBMP,  ProgressSheet::Entry::ExportGIF,
                                              ProgressSheet::Entry::ExportJPEG, ProgressSheet::Entry::ExportJ2G,
                                              ProgressSheet::Entry::ExportPNG,  ProgressSheet::Entry::ExportTIF};

} // namespace

void ExportJob::installIn(ProgressSheet &sheet)
{
    // The callbacks capture this, so the job must outlive the sheet's use of them.
    for (int code = 1; code <= 6; ++code)
        sheet.setJob(kEntries[code - 1], [this, code](const QString &path) { run(code, path); });
}

void ExportJob::startIn(ProgressSheet &sheet, int formatCode, const QString &path)
{
    if (formatCode >= 1 && formatCode <= 6)
        sheet.progressSheet(kEntries[formatCode - 1], path);
}

QImage ExportJob::imageFromSceneKitView(scene3d::SceneWidget &view, QString *error)
{
    return view.readBackScene(error);
}

QImage ExportJob::overImage3(QImage base, const QImage &over)
{
    if (base.isNull())
        return base;
    QPainter painter(&base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Centred by half the difference: a 100 x 80 base and a 60 x 40 picture give the offset 20,
    // 20. A larger picture gets a negative offset and is cropped.
    painter.drawImage(QPointF((base.width() - over.width()) / 2.0, (base.height() - over.height()) / 2.0), over);
    // Ended before base is returned, as a painter must not stay active on an image that is moved
    // away.
    painter.end();
    return base;
}

QImage ExportJob::backdropImage(int backdropIndex, QSize size)
{
    // Index 0 stops here. Within 1 to 5 a missing colour also gives a null picture, which
    // composition() takes as no backdrop rather than as a failure.
    if (backdropIndex < 1 || backdropIndex > 5)
        return {};
    const auto color = scene::screenView::backdropColor(backdropIndex);
    if (!color)
        return {};
    return core::createColorImage(QSizeF(size), *color).bitmap();
}

bool ExportJob::exportImages1(const QImage &image, const QString &path, int formatCode, QSizeF, double compression,
                              QString *error)
{
    const auto format = image::encodeFormatFromCode(formatCode);
    if (!format) {
        if (error)
            *error = QStringLiteral("unknown picture format");
        return false;
    }
    // Encoded fully in memory first: an empty result returns before the path is touched, so a
    // failed encoding leaves an existing file alone.
    const QByteArray data = image::encodeImage(image, *format, compression, error);
    if (data.isEmpty())
        return false;
    return files::writeFileAtomically(path, data, error);
}

void ExportJob::reportFailure(const QString &path, const QString &reason)
{
    // The alert may have to wait for the progress sheet to close, so the lambda holds copies and a
    // QPointer instead of this, and opens the alert on its own if the window has gone by then.
    QPointer<QWidget> window = m_links.window;
    auto show = [window, path, reason] {
        auto *alert = new ui::Alert(window);
        alert->setObjectName(QStringLiteral("exportFailedAlert"));
        alert->setAlertStyle(ui::Alert::Style::Critical);
        alert->setMessageText(bundle::fillFormat(bundle::localizedString(QStringLiteral("exportImageFailed")),
                                                 {QFileInfo(path).fileName()}));
        alert->setInformativeText(path + QStringLiteral("\n") + reason);
        alert->addButtonWithTitle(bundle::localizedString(QStringLiteral("exportImageFailedOK")));
        if (window)
            alert->beginSheetModalForWindow(window, {});
        else
            alert->open();
    };
    if (m_links.whenSheetClosed)
        m_links.whenSheetClosed(show);
    else
        show();
}

} // namespace project
