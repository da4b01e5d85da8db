/*
 * Pins down what the text builders give back: a styled two-line text, insertion and keyword
 * colouring in a text view, short string helpers and the search for unused file names. The small
 * readers at the top fetch one attribute at one index, so a test can walk a styled text character
 * by character. Within a test the steps build on each other: a view keeps its text and selection
 * from one block to the next, and files made in the scratch directory change the next answer.
 */
#include "toolkit/TextBuilders.h"

#include "platform/text/Fonts.h"
#include "platform/ui/TextView.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace toolkit;

namespace {
const image::RGBColor kRed{1, 0, 0, 1};
const image::RGBColor kBlue{0, 0, 1, 1};

// Hands back the raw variant, so a test can tell a character without a colour (an invalid variant)
// from a coloured one.
QVariant colorAt(const text::StyledText &t, qsizetype i)
{
    return t.attribute(text::StyledText::ForegroundColorAttribute, i);
}
// A character without a font reads as 0, which differs from the sizes expected below.
int fontSizeAt(const text::StyledText &t, qsizetype i)
{
    const QVariant f = t.attribute(text::StyledText::FontAttribute, i);
    return f.isValid() ? f.value<QFont>().pixelSize() : 0;
}
// A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(TextBuilders, TwoLineStyledText)
{
    const text::StyledText t = textAttributes("Title", kRed, "body text", kBlue);
    EXPECT_EQ(t.string(), "Title\nbody text");
    EXPECT_EQ(colorAt(t, 0), QVariant::fromValue(kRed));
    EXPECT_EQ(fontSizeAt(t, 4), 13);
    // Helvetica as the platform's font lookup names it, on any machine.
    const std::optional<QFont> helvetica = text::fontWithName("Helvetica", 13);
    ASSERT_TRUE(helvetica);
    EXPECT_EQ(t.attribute(text::StyledText::FontAttribute, 0).value<QFont>().family(), helvetica->family());
    EXPECT_TRUE(t.attributesAt(5).isEmpty()); // the line feed
    EXPECT_EQ(colorAt(t, 6), QVariant::fromValue(kBlue));
    // "Title" fills 0 to 4, the line feed is 5 and the nine body characters run from 6 to 14, so
    // this checks the last one.
    EXPECT_EQ(fontSizeAt(t, 14), 11);

    const text::StyledText untitled = textAttributes("", kRed, "b", kBlue);
    EXPECT_EQ(untitled.string(), "\nb");
    EXPECT_TRUE(untitled.attributesAt(0).isEmpty());
    EXPECT_EQ(colorAt(untitled, 1), QVariant::fromValue(kBlue));
    EXPECT_EQ(fontSizeAt(untitled, 1), 11);
}

TEST(TextBuilders, InsertionKeepsTheSelectionOnItsCharacters)
{
    ui::TextView view;
    view.setString("abcdefg");
    view.setSelectedRange({2, 3});
    insertStringTextview(view, "XYZ");
    EXPECT_EQ(view.string(), "abXYZcdefg");
    // Three characters went in at index 2, so the start moves from 2 to 5 while the length stays 3
    // and "cde" remains selected.
    EXPECT_EQ(view.selectedRange(), (ui::TextRange{5, 3}));

    view.setSelectedRange({view.string().size(), 0});
    insertStringTextview(view, "!");
    EXPECT_EQ(view.string(), "abXYZcdefg!");
    EXPECT_EQ(view.selectedRange(), (ui::TextRange{11, 0}));

    // Indexes are the text's own: a CR LF before the caret counts as two.
    view.setString(QString::fromUtf8("a\r\n\u00A0b"));
    view.setSelectedRange({4, 0});
    insertStringTextview(view, "-");
    EXPECT_EQ(view.string(), QString::fromUtf8("a\r\n\u00A0-b"));
    EXPECT_EQ(view.selectedRange(), (ui::TextRange{5, 0}));
}

TEST(TextBuilders, HighlightingColoursEveryMatch)
{
    ui::TextView view;
    view.setString("concatenate a cat\r\ncatcat");
    view.setSelectedRange({3, 0});
    // The empty word must colour nothing. "at" adds 8 and 9 inside "concatenate", where no "cat"
    // begins, and CR LF takes up 17 and 18, so "catcat" starts at 19.
    syntaxHighlight1(view, {"cat", "", "at"}, kRed);
    const text::StyledText &t = view.textStorage();
    EXPECT_EQ(t.string(), "concatenate a cat\r\ncatcat");
    for (qsizetype i = 0; i < t.length(); ++i) {
        const bool coloured = (i >= 3 && i <= 5) || (i >= 8 && i <= 9) || (i >= 14 && i <= 16) || (i >= 19 && i <= 24);
        EXPECT_EQ(colorAt(t, i).isValid(), coloured) << i;
        EXPECT_EQ(fontSizeAt(t, i), 14) << i;
    }
    EXPECT_EQ(view.selectedRange(), (ui::TextRange{3, 0}));

    // Overlapping matches are all coloured; matching is case-sensitive.
    view.setString("aaaa AAA");
    view.setSelectedRange({0, 2});
    // "aa" matches at 0, 1 and 2, which together cover 0 to 3.
    syntaxHighlight1(view, {"aa"}, kBlue);
    for (qsizetype i = 0; i < 8; ++i)
        EXPECT_EQ(colorAt(view.textStorage(), i).isValid(), i < 4) << i;
    // With the selection at 0 it is not set again.
    EXPECT_EQ(view.selectedRange(), (ui::TextRange{0, 2}));
}

TEST(TextBuilders, SmallTexts)
{
    EXPECT_EQ(makeSpace(3), "   ");
    EXPECT_EQ(makeSpace(0), "");
    EXPECT_EQ(makeSpace(-2), "");
    EXPECT_EQ(appendMe("ab", "cd"), "abcd");
    EXPECT_EQ(appendNum("x", "1"), "x1");
    EXPECT_EQ(makeFilename("img", "png"), "img.png");
    // The dot is written even when the extension is empty.
    EXPECT_EQ(makeFilename("img", ""), "img.");
    EXPECT_EQ(doubleQuote(""), "\"\"");
    EXPECT_EQ(doubleQuote("a b"), "\"a b\"");

    QStringList list{"a", "b"};
    editMutableArray(list, 1, QStringLiteral("B"));
    EXPECT_EQ(list, QStringList({"a", "B"}));
    // One past the end, below 0 and the largest value are ignored, and the list neither grows nor
    // changes.
    for (qint64 outside : {qint64(2), qint64(-1), std::numeric_limits<qint64>::max()})
        editMutableArray(list, outside, QStringLiteral("X"));
    EXPECT_EQ(list, QStringList({"a", "B"}));
}

TEST(TextBuilders, FreePaths)
{
    const QString dir = testenv::scratch();
    EXPECT_EQ(makeUniqueName(dir, "img", "png"), dir + "/img.png");
    EXPECT_EQ(makeUniqueName2(dir, "img", "png"), dir + "/img000.png");
    touch(dir + "/img.png");
    touch(dir + "/img1.png");
    // The plain name and number 1 are taken, so the count goes on to 2, without padding.
    EXPECT_EQ(makeUniqueName(dir, "img", "png"), dir + "/img2.png");
    EXPECT_EQ(makeUniqueName(dir + "/", "img", "png"), dir + "/img2.png");
    // Nothing is made: the same answer twice.
    EXPECT_EQ(makeUniqueName(dir, "img", "png"), dir + "/img2.png");
    touch(dir + "/img000.png");
    // A dangling link is not a free place: writing there would follow it.
    ASSERT_EQ(::symlink("/nonexistent/x", QFile::encodeName(dir + "/img001.png").constData()), 0);
    EXPECT_EQ(makeUniqueName2(dir, "img", "png"), dir + "/img002.png");
    // Fills 000 to 999, so the next number needs a fourth digit: three digits are the least width,
    // not a limit.
    for (int k = 0; k < 1000; ++k)
        touch(dir + QStringLiteral("/s%1.txt").arg(k, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(makeUniqueName2(dir, "s", "txt"), dir + "/s1000.txt");
}
