/*
 * Checks how attributed text keeps its attributes as a list of runs while ranges are set, cleared,
 * replaced and appended. The helper shape reduces the runs to lengths and attribute counts, so
 * each step can be compared with a short list. Within a test the steps build on one another, so
 * their order matters.
 */
#include "platform/image/Color.h"
#include "platform/text/StyledText.h"

#include <gtest/gtest.h>

namespace {
const QString kColor = text::StyledText::ForegroundColorAttribute;
const QString kFont = text::StyledText::FontAttribute;
QVariant red()
{
    return QVariant::fromValue(image::RGBColor{1, 0, 0, 1});
}
// The runs as (length, number of attributes) pairs, for a compact check.
std::vector<std::pair<qsizetype, qsizetype>> shape(const text::StyledText &t)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    for (const auto &r : t.runs())
        out.emplace_back(r.length, r.attributes.size());
    return out;
}
using Shape = std::vector<std::pair<qsizetype, qsizetype>>;
} // namespace

TEST(StyledText, RangesSplitAndJoinRuns)
{
    text::StyledText t(QStringLiteral("concatenate"));
    t.addAttribute(kColor, red(), 3, 3);
    EXPECT_EQ(shape(t), (Shape{{3, 0}, {3, 1}, {5, 0}}));
    t.addAttribute(kColor, red(), 5, 2); // overlaps and extends the run
    EXPECT_EQ(shape(t), (Shape{{3, 0}, {4, 1}, {4, 0}}));
    t.addAttribute(kFont, QFont("Helvetica"), 0, t.length());
    // The font covers all characters but does not merge the runs, because the colour still differs
    // between them.
    EXPECT_EQ(shape(t), (Shape{{3, 1}, {4, 2}, {4, 1}}));
    qsizetype start = -1, length = -1;
    // Index 4 lies in the run of characters 3 to 6, and the two out-parameters receive that whole
    // run, not the index asked for.
    EXPECT_EQ(t.attributesAt(4, &start, &length).value(kColor), red());
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 4);
    t.setAttributes({}, 0, t.length());
    EXPECT_EQ(shape(t), (Shape{{11, 0}}));
    // Ranges past the end are clipped, empty ones change nothing.
    t.addAttribute(kColor, red(), 9, 100);
    t.addAttribute(kFont, QFont("Helvetica"), 4, 0);
    t.addAttribute(kFont, QFont("Helvetica"), -5, 2);
    // From 9, only 2 of the 11 characters are left to colour. The range of 2 from -5 ends before
    // the text begins.
    EXPECT_EQ(shape(t), (Shape{{9, 0}, {2, 1}}));
    EXPECT_TRUE(t.attributesAt(99).isEmpty());
    t.removeAttribute(kColor, 0, t.length());
    EXPECT_EQ(shape(t), (Shape{{11, 0}}));
}

TEST(StyledText, ReplacedCharactersTakeTheAttributesBeforeThem)
{
    text::StyledText t(QStringLiteral("abcd"));
    t.addAttribute(kColor, red(), 0, 2);
    t.replaceCharacters(2, 0, QStringLiteral("XY"));
    EXPECT_EQ(t.string(), "abXYcd");
    EXPECT_EQ(shape(t), (Shape{{4, 1}, {2, 0}}));
    // With nothing before position 0, the new text takes the attributes of the first character it
    // replaces, here the red one.
    t.replaceCharacters(0, 6, QStringLiteral("new"));
    EXPECT_EQ(t.string(), "new");
    EXPECT_EQ(shape(t), (Shape{{3, 1}}));
    t.replaceCharacters(0, 3, QString());
    EXPECT_EQ(t.length(), 0);
    // Emptied text keeps no run of length zero.
    EXPECT_TRUE(t.runs().empty());

    text::StyledText a(QStringLiteral("ab"), {{kColor, red()}});
    a.append(text::StyledText(QStringLiteral("cd"), {{kColor, red()}}));
    a.append(text::StyledText(QStringLiteral("\n")));
    // Appended text with equal attributes joins the last run; the plain line break starts its own.
    EXPECT_EQ(shape(a), (Shape{{4, 1}, {1, 0}}));
    text::StyledText same(QStringLiteral("abcd"), {{kColor, red()}});
    same.append(text::StyledText(QStringLiteral("\n")));
    EXPECT_EQ(a, same);
    EXPECT_FALSE(a == text::StyledText(QStringLiteral("abcd\n")));
}
