/*
 * Drives the real input dialog from inside its own modal loop and checks what it returns. Since
 * input() blocks until the dialog closes, `answer` first starts a timer, whose callback runs the
 * test's steps on the open dialog. The results are of three kinds: the field's text, the fixed
 * cancel text, or no value.
 */
#include "platform/ui/Alert.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// Runs `drive` on the input dialog once it shows, then returns what it answered.
std::optional<QString> answer(const QString &defaultValue, const std::function<void(ui::Alert *)> &drive)
{
    // Allocated on the heap because the callback disposes of it while the dialog is still open.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto *alert = qobject_cast<ui::Alert *>(QApplication::activeModalWidget());
        // Until the alert is up, the timer keeps firing every 10 ms and this returns without
        // effect.
        if (!alert || !alert->isVisible())
            return;
        // Stopped before driving, so events processed during the steps cannot start them a second
        // time. deleteLater is needed because the timer is still emitting the signal that runs
        // this code.
        poll->stop();
        poll->deleteLater();
        drive(alert);
    });
    poll->start(10);
    // The percent sign in the text must reach the dialog unchanged and not be taken for a format
    // directive.
    return input("Rename the planet", defaultValue, "Give it a new name. 100% sure?");
}

QLineEdit *fieldOf(ui::Alert *alert)
{
    return alert->findChild<QLineEdit *>("inputField");
}

} // namespace

TEST(ToolkitDialogs, InputDialogShowsItsTextsButtonsAndField)
{
    const auto result = answer("Mars", [](ui::Alert *alert) {
        EXPECT_EQ(alert->messageText(), "Rename the planet");
        EXPECT_EQ(alert->informativeText(), "Give it a new name. 100% sure?");
        ASSERT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(alert->buttons()[0]->text(), "Rename");
        EXPECT_EQ(alert->buttons()[1]->text(), "Cancel");
        QLineEdit *field = fieldOf(alert);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "Mars");
        EXPECT_EQ(field->size(), QSize(200, 24));
        EXPECT_EQ(alert->focusWidget(), field) << "ready for typing";
        QTest::keyClicks(field, "Phobos");
        QTest::keyClick(field, Qt::Key_Return); // Return is Rename
    });
    EXPECT_EQ(result, "Phobos") << "the default was selected, so typing replaced it";
}

TEST(ToolkitDialogs, RenameWithAnEmptiedFieldGivesTheEmptyText)
{
    const auto result = answer("Mars", [](ui::Alert *alert) {
        fieldOf(alert)->clear();
        alert->buttons()[0]->click();
    });
    // An empty text is a real answer and must stay distinct from an optional without value.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "");
}

TEST(ToolkitDialogs, CancelGivesTheCancelTextWhateverTheField)
{
    const auto clicked = answer("Mars", [](ui::Alert *alert) {
        QTest::keyClicks(fieldOf(alert), "typed");
        alert->buttons()[1]->click();
    });
    // Spelled out here and compared through the constant below, so a change to the constant's
    // value does not pass unnoticed.
    EXPECT_EQ(clicked, "UW5459KV");
    const auto escaped = answer("", [](ui::Alert *alert) { QTest::keyClick(fieldOf(alert), Qt::Key_Escape); });
    EXPECT_EQ(escaped, kInputCancelled);
}

TEST(ToolkitDialogs, AnyOtherEndingGivesNothing)
{
    // Closes the dialog with a code that belongs to neither button.
    const auto result = answer("Mars", [](ui::Alert *alert) { alert->done(0); });
    EXPECT_FALSE(result.has_value());
}

TEST(ToolkitDialogs, TheEmptyActionDoesNothing)
{
    QObject sender;
    temp1Clicked(&sender);
    // The sender may be null.
    temp1Clicked(nullptr);
}
