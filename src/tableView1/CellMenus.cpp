/*
 * Builds the item lists behind the style and surface pop-up buttons and forwards a chosen index to
 * the column handlers. Each menu fills its model in its constructor, with row 0 as the "select
 * one" entry and row i standing for style or surface i, so a row index can be sent on unchanged.
 * Gradient swatches are drawn one after another, while surface pictures are decoded on several
 * threads and then fitted and added on the calling thread.
 */
#include "tableView1/CellMenus.h"

#include "gradients/GradientLibrary.h"
#include "gradients/GradientRenderer.h"
#include "platform/bundle/Bundle.h"
#include "platform/image/Image.h"
#include "platform/log/SystemLog.h"
#include "platform/screen/Screens.h"
#include "tableView1/PlanetCellHandlers.h"

#include <QIcon>
#include <QPixmap>
#include <QThread>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

const QString CellMenu::kSelectOne = QStringLiteral("- Select one -");

namespace {

QImage imageResize(const QImage &image, double side)
{
    const std::optional<QSizeF> fitted =
        image.isNull() ? std::nullopt : image::squareBoxSize(QSizeF(image.size()) / image.devicePixelRatio(), side);
    if (!fitted) {
        syslogx::write(QStringLiteral("Invalid Image"));
        return {};
    }
    const QSizeF points = *fitted;
    // The thumbnail has no bitmap of a fixed size of its own: it is drawn at
    // the density of the sharpest screen.
    const qreal scale = CellMenu::largestScale();
    // The fitted size is in points and becomes pixels here: 64 by 32 at scale 2 gives 128 by 64.
    // The lower limit of 1 keeps a very thin picture from rounding to an empty image.
    const QSize pixels(std::max(1, int(std::lround(points.width() * scale))),
                       std::max(1, int(std::lround(points.height() * scale))));
    QImage out = image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With the ratio set, the image's device-independent size is the fitted size again, which
    // CellPopupButton reads for its list. The source image keeps its own ratio, as QImage copies
    // on write.
    out.setDevicePixelRatio(scale);
    return out;
}

} // namespace

CellMenu::CellMenu(HandlerLookup handlers, QObject *parent) : QObject(parent), m_handlers(std::move(handlers)) {}

QImage CellMenu::imageResize32(const QImage &image)
{
    return imageResize(image, 32);
}
QImage CellMenu::imageResize64(const QImage &image)
{
    return imageResize(image, 64);
}
QImage CellMenu::imageResize128(const QImage &image)
{
    return imageResize(image, 128);
}

qreal CellMenu::largestScale()
{
    return screen::largestBackingScaleFactor();
}

bool CellMenu::isRetina()
{
    return largestScale() > 1.0f;
}

QImage CellMenu::itemImage(int index) const
{
    const QStandardItem *item = m_items.item(index);
    return item ? item->data(Qt::UserRole).value<QImage>() : QImage();
}

void CellMenu::appendItem(const QString &title, const QImage &image)
{
    auto *item = new QStandardItem(title);
    item->setEditable(false);
    if (!image.isNull()) {
        // The image is kept twice: itemImage() reads this QImage, while views draw the icon. An
        // item without an image still gets its row, so later indexes do not shift.
        item->setData(image, Qt::UserRole);
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    }
    m_items.appendRow(item);
}

styleMetalMenu1_03::styleMetalMenu1_03(HandlerLookup handlers, QObject *parent) : CellMenu(std::move(handlers), parent)
{
    awakeFromNib();
}

QImage styleMetalMenu1_03::makeGradientImage(const image::Gradient *gradient, QSizeF size, double angle)
{
    return gradients::makeGradientImage(gradient, size, angle).bitmap();
}

void styleMetalMenu1_03::awakeFromNib()
{
    // Clearing first lets a repeated call rebuild the list instead of appending a second one.
    m_items.clear();
    gradients::gradientLibrary library;
    for (int i = 0; i <= kLastStyle; ++i) {
        if (i == 0) {
            appendItem(kSelectOne, {});
            continue;
        }
        const image::Gradient gradient = library.getGradient(i);
        m_side = isRetina() ? 128 : 64;
        appendItem(QString::number(i), makeGradientImage(&gradient, QSizeF(m_side, m_side), 270));
    }
}

void styleMetalMenu1_03::performActionForItemAtIndex(int index)
{
    if (PlanetCellHandlers *h = handlers())
        h->styleChange1_03(index);
}

surfaceMetalMenu1_04::surfaceMetalMenu1_04(HandlerLookup handlers, QObject *parent)
    : CellMenu(std::move(handlers), parent)
{
    awakeFromNib();
}

QString surfaceMetalMenu1_04::surfaceName(int index)
{
    // The number is padded to three digits, so 7 gives "Surface007".
    return QStringLiteral("Surface%1").arg(index, 3, 10, QLatin1Char('0'));
}

void surfaceMetalMenu1_04::awakeFromNib()
{
    m_items.clear();
    const bool retina = isRetina();
    m_side = retina ? 128 : 64;
    // Decoding the pictures is nearly all the work; they decode side by
    // side, straight at the thumbnail's pixel size, and are fitted here.
    const int box = int(std::ceil(m_side * largestScale()));
    // The vector has its full size before the threads start and must not be resized while they
    // run. The atomic counter gives each index to one thread, so the writes go to separate
    // elements and need no lock.
    std::vector<QImage> sources(kLastSurface);
    std::atomic<int> next{0};
    auto decode = [&] {
        for (int i = next++; i < kLastSurface; i = next++)
            sources[i] = bundle::image(surfaceName(i + 1), QSize(box, box));
    };
    // The calling thread is one of the workers, so 8 means 7 extra threads, and 1 means that
    // decode() runs here alone.
    const int workers = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w)
        pool.emplace_back(decode);
    decode();
    // The threads use local variables by reference, so they must end before the pictures are read
    // and before this method returns. The items are made after that on this thread because
    // appendItem creates a QPixmap, which belongs on the GUI thread.
    for (std::thread &t : pool)
        t.join();
    for (int i = 0; i <= kLastSurface; ++i) {
        if (i == 0) {
            appendItem(kSelectOne, {});
            continue;
        }
        const QImage &source = sources[i - 1];
        appendItem(QString::number(i), retina ? imageResize128(source) : imageResize64(source));
    }
}

void surfaceMetalMenu1_04::performActionForItemAtIndex(int index)
{
    if (PlanetCellHandlers *h = handlers())
        h->surfaceChange1_04(index);
}
