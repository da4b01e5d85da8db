// A window with nothing to do paints nothing: no repaint loop between the
// panel's layout and the controls it places, before or after a resize or an
// Open, with the tour closed or left on screen.
#include "app/AppDelegate.h"
#include "platform/ui/FileDialogs.h"
#include "project/PackageWriter.h"
#include "project/ProgressSheet.h"
#include "project/ProjectCommands.h"
#include "project/format/ProjectFormat.h"
#include "shell/IntroductionWindow.h"
#include "shell/mainWindow.h"
#include "support/Eventually.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the paint events of every widget of the program.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;
    QStringList painted; // object names, for the failure message

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            if (painted.size() < 8)
                painted << QString::fromLatin1(o->metaObject()->className()) + "#" + o->objectName();
        }
        return false;
    }
};

// Runs the event loop for `ms` and answers how many paints it saw.
int paintsOver(PaintCounter &counter, int ms)
{
    counter.paints = 0;
    counter.painted.clear();
    QTest::qWait(ms);
    return counter.paints;
}

// Waits until a quarter second passes without a paint (what showing or
// resizing asked for is done), up to five seconds.
bool settles(PaintCounter &counter)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000)
        if (paintsOver(counter, 250) == 0)
            return true;
    return false;
}

project::PackageFiles smallPackage()
{
    project::CompositionValues v;
    v.documentWidth = QStringLiteral("900");
    v.documentHeight = QStringLiteral("500");
    v.cameraSettings = QStringList{"50.0", "40.0", "1.000000", "2.000000", "400.000000", "1", "0"};
    for (int i = 0; i < 3; ++i)
        v.planets.append(planets::planetRecord(QString::number(1000 + i), "p" + QString::number(i), "1", "0", "1",
                                               QString::number(i * 40), "20", "0", "24", image::RGBColor{0, 0, 1}));
    return project::encodePackage(v);
}

} // namespace

TEST(IdleWindow, PaintsNothingWhenNothingHappens)
{
    for (const bool tourShown : {false, true}) {
        SCOPED_TRACE(tourShown ? "tour shown" : "tour closed");
        ui::ScriptedFileDialogs panels;
        app::AppDelegate d;
        d.start({});
        if (!tourShown)
            d.introductionWindow()->close();
        ASSERT_EVENTUALLY(d.window() && d.window()->isVisible());
        PaintCounter counter;
        ASSERT_TRUE(settles(counter)) << "still painting: " << counter.painted.join(", ").toStdString();
        EXPECT_EQ(paintsOver(counter, 500), 0) << counter.painted.join(", ").toStdString();

        // Narrower, so that the panel's rows wrap, then wider again.
        for (const int width : {600, 1400}) {
            d.window()->resize(width, d.window()->height());
            ASSERT_TRUE(settles(counter))
                << "after a resize to " << width << ": " << counter.painted.join(", ").toStdString();
            EXPECT_EQ(paintsOver(counter, 500), 0) << counter.painted.join(", ").toStdString();
        }

        const QString package = testenv::scratch() + "/idle.qdx";
        ASSERT_TRUE(project::writePackage(smallPackage(), package, testenv::appFolder(), nullptr));
        int finished = 0;
        QObject::connect(&d.projectCommands(), &project::ProjectCommands::commandFinished, [&] { ++finished; });
        panels.answer(package);
        d.projectCommands().openProject1();
        ASSERT_EVENTUALLY(finished == 1 && !d.progressSheet().isShowing(), 10000);
        ASSERT_TRUE(settles(counter)) << "after an Open: " << counter.painted.join(", ").toStdString();
        EXPECT_EQ(paintsOver(counter, 500), 0) << counter.painted.join(", ").toStdString();
    }
}
