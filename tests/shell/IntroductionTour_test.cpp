/*
 * Checks the introduction tour, the solid background views and the drop view through real widgets
 * and the pixels, signals and log lines they produce. The tour tests start at page 1, replay
 * Forward and Back clicks and compare page, buttons and badge with tables. The background tests
 * render each view over a translucent colour, so unpainted or blended pixels show up. The drop
 * tests write files into a temporary folder, send drag and drop events straight to a view and look
 * at what it hands on or logs.
 */
#include "Background/SolidBackgroundView.h"
#include "platform/bundle/Bundle.h"
#include "platform/image/TiffPages.h"
#include "platform/log/SystemLog.h"
#include "shell/DropView.h"
#include "shell/IntroductionWindow.h"
#include "shell/SolidBands.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using shell::IntroductionWindow;

// What a tour window shows after some moves, in the form the page table states it.
struct TourState {
    qint64 page;
    bool back, forward;
    QColor badge;
};

// Samples the badge at (16, 4), near the top middle, where the table expects the disc's colour and
// not a digit's. A label without a picture gives an invalid QColor, which equals neither orange
// nor red.
TourState state(const IntroductionWindow &w)
{
    const QImage badge = w.countView7->pixmap().toImage();
    return {w.currentPage(), w.backButton7->isEnabled(), w.forwardButton7->isEnabled(),
            badge.isNull() ? QColor() : badge.pixelColor(16, 4)};
}

// Replays moves from left to right: 'f' is a click on Forward, any other letter one on Back.
void walk(IntroductionWindow &w, const QString &moves)
{
    for (QChar m : moves)
        m == QLatin1Char('f') ? w.forward7Clicked() : w.back7Clicked();
}

const QColor kOrange(255, 128, 0), kRed(255, 0, 0);

TEST(IntroductionTour, MovesFollowThePageTable)
{
    struct Case {
        const char *moves;
        TourState want;
    };
    // Moves count from page 1, so ten 'f' reach page 11 and eleven reach page 12. The badge
    // depends on the path as well as the page: page 1 is orange at launch but red when Back
    // returns to it, as "" and "fb" show.
    const Case cases[] = {
        {"", {1, false, true, kOrange}},                       // as the launch leaves it
        {"b", {1, false, true, kOrange}},                      // Back on page 1 does nothing
        {"f", {2, true, true, kOrange}},                       // 1 -> 2 enables both
        {"fb", {1, false, true, kRed}},                        // 2 -> 1: red, Back off
        {"ffffffffff", {11, true, true, kOrange}},             // 11 is orange
        {"fffffffffff", {12, true, false, kRed}},              // 11 -> 12
        {"ffffffffffff", {12, true, false, kRed}},             // Forward on 12 does nothing
        {"fffffffffffb", {11, true, true, kOrange}},           // 12 -> 11 enables both
        {"fffffffffffbbbbbbbbbbb", {1, false, true, kRed}},    // 1 -> 12 -> 1
        {"fffffffffffbbbbbbbbbbbf", {2, true, true, kOrange}}, // and on again
    };
    for (const Case &c : cases) {
        // A new window for each case, so no page or badge colour carries over from the moves
        // before.
        IntroductionWindow w;
        w.showFirstPage(QStringLiteral("Orrery"));
        walk(w, QLatin1String(c.moves));
        const TourState got = state(w);
        SCOPED_TRACE(c.moves);
        EXPECT_EQ(got.page, c.want.page);
        EXPECT_EQ(got.back, c.want.back);
        EXPECT_EQ(got.forward, c.want.forward);
        EXPECT_EQ(got.badge, c.want.badge);
    }
}

TEST(IntroductionTour, EachPageShowsItsPictureAndText)
{
    IntroductionWindow w;
    w.showFirstPage(QStringLiteral("Orrery"));
    w.show();
    EXPECT_TRUE(w.introductionLabel7->text().contains(QStringLiteral("Orrery")));
    EXPECT_FALSE(w.introductionLabel7->text().contains(QStringLiteral("%@")));
    for (qint64 page = 1; page <= IntroductionWindow::kPageCount; ++page) {
        SCOPED_TRACE(page);
        // Pages count from 1 and the table from 0, so page 12 is kPages[11].
        const IntroductionWindow::Page &p = IntroductionWindow::kPages[size_t(page - 1)];
        const QImage want = bundle::image(QLatin1String(p.picture));
        ASSERT_FALSE(want.isNull());
        // A pixmap may hold the picture in another pixel format, and QImages of different formats
        // do not compare equal, so it is converted back first.
        EXPECT_EQ(w.introView7->pixmap().toImage().convertToFormat(want.format()), want);
        // Page 1 is left out because its text has the program's name filled in and so differs from
        // the raw string.
        if (page > 1)
            EXPECT_EQ(w.introductionLabel7->text(), bundle::localizedString(QLatin1String(p.textKey)));
        // The whole text shows: the label is as tall as its wrapped lines.
        const QLabel *label = w.introductionLabel7;
        EXPECT_LE(label->heightForWidth(label->contentsRect().width()), label->contentsRect().height());
        w.forward7Clicked();
    }
    // Back to page 1: its text is filled with the program's name again.
    walk(w, QStringLiteral("bbbbbbbbbbb"));
    // The loop ended on page 12, where the last Forward did nothing; eleven Backs lead to page 1.
    EXPECT_EQ(w.introductionLabel7->text(),
              bundle::fillFormat(bundle::localizedString(QStringLiteral("introductionDescript1")), {"Orrery"}));
}

// The horizontal middle of the glyph's ink in a badge.
double inkCentre(const QImage &badge)
{
    // Averages the x of opaque, nearly white pixels; blended edge pixels are left out. Without
    // such pixels the result is -1, which no average of columns can be, so the caller can tell a
    // missing glyph.
    double sum = 0, n = 0;
    for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x) {
            const QColor c = badge.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() > 240 && c.green() > 240 && c.blue() > 240)
                sum += x, ++n;
        }
    return n > 0 ? sum / n : -1;
}

TEST(IntroductionTour, BadgeIsADiscWithTheNumberInWhite)
{
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("12")}) {
        SCOPED_TRACE(text.toStdString());
        const QImage b = IntroductionWindow::badge(text, kOrange);
        ASSERT_EQ(b.size(), QSize(32, 32));
        EXPECT_EQ(b.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(b.pixelColor(31, 31).alpha(), 0);
        EXPECT_EQ(b.pixelColor(3, 16), kOrange); // inside the disc, left of the digits
        const double centre = inkCentre(b);
        ASSERT_GT(centre, 0) << "no white glyph pixels";
        // The columns run from 0 to 31, so their middle is (0 + 31) / 2 = 15.5. Two pixels of play
        // allow for the uneven shapes of digits.
        EXPECT_NEAR(centre, 15.5, 2.0);
    }
    EXPECT_EQ(IntroductionWindow::badge(QStringLiteral("12"), kRed).pixelColor(16, 3), kRed);
}

TEST(IntroductionTour, WithoutTheBundleFontTheNumberIsBlack)
{
    // An unknown font name gives an empty result; the bundled one must load, or the badge tests
    // would not be drawing with it.
    EXPECT_FALSE(IntroductionWindow::fontFromBundle(QStringLiteral("NoSuchFont"), 18, QStringLiteral("otf")));
    ASSERT_TRUE(IntroductionWindow::fontFromBundle(QStringLiteral("Univercity"), 18, QStringLiteral("otf")));
    // Passing no font takes the path in which the digit is drawn in black.
    const QImage square =
        IntroductionWindow::stringImage7(QStringLiteral("8"), kOrange, std::nullopt).bestRepresentation();
    ASSERT_EQ(square.size(), QSize(32, 32));
    int dark = 0, white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor c = square.pixelColor(x, y);
            // The bool adds 0 or 1. The orange itself counts as neither: its red of 255 is not
            // below 60 and its blue of 0 is not above 240.
            dark += c.red() < 60 && c.green() < 60;
            white += c.red() > 240 && c.green() > 240 && c.blue() > 240;
        }
    EXPECT_GT(dark, 3);
    EXPECT_EQ(white, 0);
}

// --- solid background views -------------------------------------------------

template <typename View> QImage painted(QSize size)
{
    // Both widgets live on the stack, the parent first: the view is then destroyed before it and
    // leaves its child list, so the parent does not delete it a second time.
    QWidget under;
    under.resize(size);
    View view(&under);
    view.resize(size);
    view.awakeFromNib();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(10, 200, 10, 128)); // what lies beneath
    // Without DrawWindowBackground, QWidget adds no background of its own, so the result holds
    // only what the view paints.
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

// Compares every channel exactly, alpha included, and stops at the first wrong pixel so that a bad
// view reports one failure and not one per pixel.
bool filledWith(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != color) {
                ADD_FAILURE() << x << "," << y << ": " << image.pixelColor(x, y).name(QColor::HexArgb).toStdString();
                return false;
            }
    return true;
}

TEST(SolidBackgroundViews, EachPaintsItsWholeAreaInItsColour)
{
    const QSize size(37, 23);
    EXPECT_TRUE(filledWith(painted<background::BackgroundView0>(size), QColor(0, 0, 0)));
    EXPECT_TRUE(filledWith(painted<background::BackgroundView2>(size), QColor(255, 255, 255)));
    EXPECT_TRUE(filledWith(painted<background::BackgroundView3>(QSize(300, 2)), QColor(255, 255, 255)));
    EXPECT_TRUE(filledWith(painted<background::BackgroundView4>(size), QColor(205, 250, 205)));
    EXPECT_TRUE(filledWith(painted<shell::headerView>(size), QColor(0, 50, 220)));
    EXPECT_TRUE(filledWith(painted<shell::footView>(QSize(600, 48)), QColor(0, 50, 220)));
    // The one with no picture leaves what lies beneath.
    QImage beneath(size, QImage::Format_ARGB32_Premultiplied);
    beneath.fill(QColor(10, 200, 10, 128));
    // The expected colour is read back from an image of the same format: premultiplying stores a
    // red of 10 as about 10 * 128 / 255 = 5, so the value read need not be exactly 10.
    EXPECT_TRUE(filledWith(painted<background::BackgroundView5>(size), beneath.pixelColor(0, 0)));
}

TEST(SolidBackgroundViews, TheImageIsMadeOnceAndNeverBeforeTheWindowIsBuilt)
{
    shell::headerView view;
    EXPECT_EQ(view.image(), nullptr);
    view.setupBackgroundImage();
    const image::PointImage *first = view.image();
    ASSERT_NE(first, nullptr);
    // The key is copied before the second setup, since cacheKey() changes when a pixmap is
    // replaced or altered. An equal key afterwards shows the picture was kept.
    const qint64 key = first->bitmap().cacheKey();
    view.setupBackgroundImage();
    EXPECT_EQ(view.image()->bitmap().cacheKey(), key);
    // One pixel is enough for a plain colour; the view spreads it over its area.
    EXPECT_EQ(view.image()->bitmap().size(), QSize(1, 1));
    background::BackgroundView5 none;
    none.awakeFromNib();
    EXPECT_EQ(none.image(), nullptr);
}

// --- the drop view ----------------------------------------------------------

class DropTable : public ::testing::Test {
protected:
    QString file(const QString &name, QSize size)
    {
        QString path = dir.filePath(name);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "png"));
        return path;
    }
    // Writes raw bytes, so it also serves for TIFF data and broken pictures. The file is closed,
    // and thereby flushed, when f goes out of scope on return.
    QString text(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    struct Outcome {
        bool accepted;
        QStringList opened;
        QStringList log;
    };
    // Takes ownership of data and deletes it, so each QMimeData can be dropped only once. The
    // event is handled before the call returns, so the spy and the log are complete when read.
    Outcome drop(QMimeData *data)
    {
        shell::DropView view;
        QSignalSpy spy(&view, &shell::DropView::openImage2);
        // The capture has to exist before the event is sent, or the view's messages would be
        // missed.
        syslogx::Capture log;
        QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        // event() is public in QObject but protected in QWidget; the cast makes the call possible
        // and virtual dispatch still reaches the view's handler.
        static_cast<QObject &>(view).event(&event);
        Outcome out{event.isAccepted(), {}, log.messages()};
        for (const QList<QVariant> &args : spy)
            out.opened << args.first().toString();
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);
        EXPECT_TRUE(view.pixmap().isNull()) << "the view took the dropped picture";
        delete data;
        return out;
    }
    // The caller owns the result; here it goes to drop(), which deletes it.
    static QMimeData *urls(const QStringList &paths)
    {
        auto *data = new QMimeData;
        QList<QUrl> list;
        for (const QString &p : paths)
            list << QUrl::fromLocalFile(p);
        data->setUrls(list);
        return data;
    }

    QTemporaryDir dir;
};

TEST_F(DropTable, PicturesLargerThanOnePixelEachWayAreHandedOn)
{
    const QString two = file("two.png", {2, 2});
    // Neither page alone is larger than one pixel each way, but together they reach 40 in width
    // and in height. The table expects the file to be handed on, so its size is not judged by a
    // single page.
    QImage tall(1, 40, QImage::Format_ARGB32), wide(40, 1, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    wide.fill(Qt::blue);
    const QString tiff = text("pages.tif", image::encodeTiffPages({tall, wide}));
    const QString folder = dir.filePath("folder");
    const QString package = dir.filePath("System.qdx");
    QDir().mkpath(folder);
    QDir().mkpath(package);
    const QString fifo = dir.filePath("pipe.png");
    // Opening a FIFO for reading normally waits for a writer, so a view that tried it would hang
    // the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList oh{QStringLiteral("oh, no...")};

    struct Case {
        const char *what;
        QMimeData *data;
        QStringList opened;
        QStringList log;
    };
    auto *plain = new QMimeData;
    plain->setText(QStringLiteral("just words"));
    auto *web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.org/picture.png"))});
    // Building the table also creates the files. Folders and packages are ignored without a log
    // line, while other refused drops log one. Of three files only the first is handed on. The cut
    // PNG states its length of 10, as its bytes include zeros that would end a C string.
    const Case cases[] = {
        {"2 x 2 PNG", urls({two}), {two}, {}},
        {"1 x 1", urls({file("one.png", {1, 1})}), {}, oh},
        {"1 x 500", urls({file("tall.png", {1, 500})}), {}, oh},
        {"500 x 1", urls({file("wide.png", {500, 1})}), {}, oh},
        {"two-image TIFF", urls({tiff}), {tiff}, {}},
        {"text file", urls({text("notes.txt", "not a picture")}), {}, oh},
        {"truncated PNG", urls({text("cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10))}), {}, oh},
        {"folder", urls({folder}), {}, {}},
        {"package", urls({package}), {}, {}},
        {"plain text", plain, {}, oh},
        {"web address", web, {}, oh},
        {"three files", urls({two, tiff, folder}), {two}, {}},
        {"FIFO", urls({fifo}), {}, oh},
        {"device link",
         urls({[&] {
             // The link has a picture's name but leads to a device that never reaches an end of
             // file.
             QString link = dir.filePath("zero.png");
             QFile::link(QStringLiteral("/dev/zero"), link);
             return link;
         }()}),
         {},
         oh},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = drop(c.data);
        // The drop is accepted even when nothing is handed on; a refusal shows only in the missing
        // signal and the log.
        EXPECT_TRUE(out.accepted);
        EXPECT_EQ(out.opened, c.opened);
        EXPECT_EQ(out.log, c.log);
    }
}

TEST_F(DropTable, DraggingOverOffersCopy)
{
    shell::DropView view;
    // Plain text would not be handed on if dropped, yet copy is offered: the content is not judged
    // during the drag. The events only borrow this object, so it must outlive them.
    QMimeData data;
    data.setText(QStringLiteral("anything"));
    QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    static_cast<QObject &>(view).event(&enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject &>(view).event(&move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
}

} // namespace
