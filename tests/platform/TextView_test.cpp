/*
 * Checks that a text view hands back its string and attributes unchanged, though the Qt document
 * behind it treats line breaks in its own way. Text goes in through setString or setTextStorage,
 * is edited with simulated keys, and is then compared both in the view and in its document.
 * Storage and document have to agree on every index, since selections are passed between them.
 */
#include "platform/image/Color.h"
#include "platform/ui/TextView.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using ui::TextRange;
using ui::TextView;

TEST(TextView, KeepsTheTextAndItsIndexesAsGiven)
{
    // CR LF, a lone CR, U+2029 and a no-break space: the document would fold or rewrite each.
    const QString text = QString::fromUtf8("a\r\nb\rc\u2029d\u00A0e\u2028f");
    TextView view;
    view.setString(text);
    EXPECT_EQ(view.string(), text);
    // Qt counts the final block separator as a character, hence the 1. Any folded CR LF would make
    // the document shorter than the string.
    EXPECT_EQ(view.document()->characterCount(), text.size() + 1);
    view.setSelectedRange({7, 3});
    EXPECT_EQ(view.selectedRange(), (TextRange{7, 3}));
    // The document's selection covers the same characters.
    EXPECT_EQ(view.textCursor().selectedText(), QString::fromUtf8("d\u00A0e"));
    view.setSelectedRange({50, 5});
    // A start past the end is moved to the end, and nothing is left to select: {50, 5} becomes
    // {12, 0}.
    EXPECT_EQ(view.selectedRange(), (TextRange{text.size(), 0}));
}

TEST(TextView, ACrLfShowsAsOneBreak)
{
    TextView view;
    view.setString(QString::fromUtf8("a\r\nb\rc\nd"));
    // CR LF, the lone CR and the LF make three breaks, so four blocks.
    EXPECT_EQ(view.document()->blockCount(), 4);
    EXPECT_EQ(view.document()->findBlockByNumber(0).text().size(), 2); // "a" and the CR, which shows as nothing
    // Deleting the LF leaves a lone CR, itself a break: the view shows it as one.
    view.setSelectedRange({2, 0});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.string(), QString::fromUtf8("a\rb\rc\nd"));
    // Lets queued events run before the blocks are counted, so that work the view has put off is
    // done.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.document()->blockCount(), 4);
    EXPECT_EQ(view.document()->characterCount(), view.string().size() + 1);
    // The caret is still at index 2, behind the lone CR, so the x has to start the new line.
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(view.string(), QString::fromUtf8("a\rxb\rc\nd"));
}

TEST(TextView, TypingUpdatesTheStorage)
{
    TextView view;
    view.setString(QString::fromUtf8("a\r\nb"));
    // This is edited as a copy, so the change reaches the view only through setTextStorage.
    text::StyledText styled = view.textStorage();
    styled.addAttribute(text::StyledText::ForegroundColorAttribute, QVariant::fromValue(image::RGBColor{1, 0, 0, 1}), 0,
                        1);
    view.setTextStorage(styled);
    view.setSelectedRange({1, 0});
    QTest::keyClicks(&view, "xy");
    EXPECT_EQ(view.string(), QString::fromUtf8("axy\r\nb"));
    // The caret moves on from 1 by the two typed characters, and stays in front of the CR LF.
    EXPECT_EQ(view.selectedRange(), (TextRange{3, 0}));
    // Typed characters take the attributes of the character before them.
    EXPECT_EQ(view.textStorage().attribute(text::StyledText::ForegroundColorAttribute, 2),
              QVariant::fromValue(image::RGBColor{1, 0, 0, 1}));
    view.setSelectedRange({view.string().size(), 0});
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Z);
    // Return stores a single LF, even in a text that has a CR LF elsewhere.
    EXPECT_EQ(view.string(), QString::fromUtf8("axy\r\nb\nz"));
    view.setSelectedRange({0, 3});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.string(), QString::fromUtf8("\r\nb\nz"));
}

TEST(TextView, ShowsTheStoragesAttributes)
{
    TextView view;
    text::StyledText text(QStringLiteral("plain red"));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(14);
    text.addAttribute(text::StyledText::FontAttribute, font, 0, text.length());
    text.addAttribute(text::StyledText::ForegroundColorAttribute, QVariant::fromValue(image::RGBColor{1, 0, 0, 1}), 6,
                      3);
    view.setTextStorage(text);
    EXPECT_EQ(view.textStorage(), text);
    QTextCursor c(view.document());
    // A cursor reports the format of the character before it, so position 7 reads the r at index
    // 6, the first red character.
    c.setPosition(7);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(c.charFormat().font().pixelSize(), 14);
    c.setPosition(2);
    EXPECT_NE(c.charFormat().foreground().color(), QColor(255, 0, 0));
}
