#include "platform/files/FolderReplace.h"
#include "platform/files/NestedWait.h"
#include "support/Eventually.h"
#include "support/FolderLock.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using files::FolderReplacement;
using files::NestedWait;

// Notes the keys, wheel turns and paints that reach it.
class Recorder : public QWidget {
public:
    QList<int> keys;
    int wheels = 0;
    int paints = 0;
    bool paintedInWait = false;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
    void wheelEvent(QWheelEvent *) override { ++wheels; }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        ++paints;
        paintedInWait = paintedInWait || NestedWait::underWay();
    }
};

// A window with a button and a recorder, and a folder whose lock another
// process holds: a save into it waits with events running.
struct WaitRig {
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral("Go"));
    Recorder *recorder = new Recorder;
    int clicks = 0;
    QString dir = QTemporaryDir(testenv::scratch() + "/wait-XXXXXX").path();

    WaitRig()
    {
        QDir().mkpath(dir);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(recorder);
        recorder->setMinimumSize(100, 100);
        recorder->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }

    // Runs `during` from a timer inside a save's wait for the folder, which
    // another process holds until what `during` posted has been handled and
    // `until` holds; answers whether it ran inside.
    bool waitWith(const std::function<void()> &during, const std::function<bool()> &until = {})
    {
        folderlock::Holder other(dir, 5000);
        EXPECT_TRUE(other.holding());
        bool inside = false;
        bool handled = false;
        // What is still due when this returns (a wait that ran no events)
        // goes with it.
        QObject scope;
        QTimer::singleShot(50, &scope, [&] {
            inside = NestedWait::underWay();
            during();
            // Posted events go in order: this comes after what `during` posted.
            const auto handledAll = [&] { handled = true; };
            QMetaObject::invokeMethod(&scope, handledAll, Qt::QueuedConnection);
        });
        other.releaseWhen([&] { return handled && (!until || until()); });
        FolderReplacement r(dir + "/a.qdx", {}, FolderReplacement::Wait::EventsRunning);
        EXPECT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
        EXPECT_FALSE(NestedWait::underWay());
        return inside;
    }

    QPoint centre() const { return button->rect().center(); }
    void post(QWidget *to, QEvent::Type type, Qt::MouseButtons buttons)
    {
        QCoreApplication::postEvent(
            to, new QMouseEvent(type, centre(), to->mapToGlobal(centre()), Qt::LeftButton, buttons, Qt::NoModifier));
    }
    void postKey(QEvent::Type type, int key, bool autoRepeat = false)
    {
        QCoreApplication::postEvent(recorder, new QKeyEvent(type, key, Qt::NoModifier, QString(), autoRepeat));
    }
    // Events posted before this one have been handled once it has arrived.
    ::testing::AssertionResult settled()
    {
        postKey(QEvent::KeyPress, Qt::Key_Z);
        return eventually::holds([&] { return recorder->keys.contains(Qt::Key_Z); }, "a key posted after the wait");
    }
};

} // namespace

// Clicks, keys and the wheel given during the wait are dropped, never handed
// on after it; a timer started in it fires and the window repaints in it.
TEST(NestedWait, InputDuringTheWaitIsDroppedWhileTimersAndPaintingGoOn)
{
    WaitRig rig;
    ASSERT_EVENTUALLY(rig.recorder->paints > 0);
    bool timerInWait = false;
    const bool inside = rig.waitWith(
        [&] {
            rig.post(rig.button, QEvent::MouseButtonPress, Qt::LeftButton);
            rig.post(rig.button, QEvent::MouseButtonRelease, Qt::NoButton);
            rig.postKey(QEvent::KeyPress, Qt::Key_Delete);
            rig.postKey(QEvent::KeyRelease, Qt::Key_Delete);
            QCoreApplication::postEvent(rig.recorder,
                                        new QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120),
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            QTimer::singleShot(20, [&] { timerInWait = NestedWait::underWay(); });
            rig.recorder->update();
        },
        [&] { return timerInWait && rig.recorder->paintedInWait; });
    EXPECT_TRUE(inside);
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.clicks, 0);
    EXPECT_FALSE(rig.button->isDown());
    EXPECT_EQ(rig.recorder->keys, QList<int>({Qt::Key_Z}));
    EXPECT_EQ(rig.recorder->wheels, 0);
    EXPECT_TRUE(timerInWait);
    EXPECT_TRUE(rig.recorder->paintedInWait);
}

// A press dropped in the wait takes its release and its key repeats with it
// after the wait; the next press of its own is handled.
TEST(NestedWait, WhatFollowsADroppedPressAfterTheWaitIsDroppedToo)
{
    WaitRig rig;
    rig.waitWith([&] {
        rig.post(rig.button, QEvent::MouseButtonPress, Qt::LeftButton);
        rig.postKey(QEvent::KeyPress, Qt::Key_A);
    });
    rig.post(rig.button, QEvent::MouseMove, Qt::LeftButton);
    rig.post(rig.button, QEvent::MouseButtonRelease, Qt::NoButton);
    rig.postKey(QEvent::KeyPress, Qt::Key_A, true);
    rig.postKey(QEvent::KeyRelease, Qt::Key_A);
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.clicks, 0);
    EXPECT_EQ(rig.recorder->keys, QList<int>({Qt::Key_Z}));

    rig.post(rig.button, QEvent::MouseButtonPress, Qt::LeftButton);
    rig.post(rig.button, QEvent::MouseButtonRelease, Qt::NoButton);
    rig.postKey(QEvent::KeyPress, Qt::Key_A);
    ASSERT_EVENTUALLY(rig.clicks == 1 && rig.recorder->keys.contains(Qt::Key_A));
}

// A press begun before the wait and let go in it ends over no widget: the
// button is up again and has not been clicked.
TEST(NestedWait, APressBegunBeforeTheWaitEndsInItOnNothing)
{
    WaitRig rig;
    QMouseEvent press(QEvent::MouseButtonPress, rig.centre(), rig.button->mapToGlobal(rig.centre()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.button, &press);
    ASSERT_TRUE(rig.button->isDown());
    rig.waitWith([&] { rig.post(rig.button, QEvent::MouseButtonRelease, Qt::NoButton); });
    ASSERT_TRUE(rig.settled());
    EXPECT_FALSE(rig.button->isDown());
    EXPECT_EQ(rig.clicks, 0);
}

// The same through the window system's path, at the window: a menu
// shortcut and a click during the wait do nothing, and a press begun before
// it and let go in it leaves the button up and unclicked; after the wait
// both work again.
TEST(NestedWait, ShortcutsAndClicksAtTheWindowAreDroppedToo)
{
    WaitRig rig;
    int triggered = 0;
    QAction action(QStringLiteral("New"));
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    rig.window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    rig.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
    QWindow *window = rig.window.windowHandle();
    const QPoint at = rig.button->mapTo(&rig.window, rig.centre());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(rig.button->isDown());
    rig.waitWith([&] {
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    });
    EXPECT_FALSE(rig.button->isDown());
    EXPECT_EQ(rig.clicks, 0);
    EXPECT_EQ(triggered, 0);

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(rig.clicks, 1);
}

// A call put off during the wait runs once after it, from the event loop;
// one whose context has gone is dropped; outside a wait it runs at once.
TEST(NestedWait, ACallPutOffRunsOnceAfterTheWait)
{
    WaitRig rig;
    QStringList order;
    auto gone = std::make_unique<QObject>();
    NestedWait::afterwards(&rig.window, [&] { order << "at once"; });
    rig.waitWith([&] {
        NestedWait::afterwards(&rig.window, [&] { order << (NestedWait::underWay() ? "inside" : "after"); });
        NestedWait::afterwards(gone.get(), [&] { order << "gone"; });
        gone.reset();
    });
    order << "wait ended";
    ASSERT_EVENTUALLY(order.size() == 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({"at once", "wait ended", "after"}));
}
