#include "platform/bundle/Bundle.h"
#include "platform/text/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

// The face Qt really draws a font with.
std::string faceOf(const QFont &f)
{
    const QFontInfo info(f);
    return (info.family() + " / " + info.styleName()).toStdString();
}

} // namespace

TEST(Fonts, NamesFindInstalledFacesOnly)
{
    struct Case {
        const char *name, *face;
    } cases[] = {
        {"Liberation Sans", "Liberation Sans / Regular"},
        {"liberation sans", "Liberation Sans / Regular"},
        {"Liberation Sans Bold", "Liberation Sans / Bold"},
        {"LiberationSans-BoldItalic", "Liberation Sans / Bold Italic"},
        {"Helvetica", "Liberation Sans / Regular"},
        {"Helvetica-Bold", "Liberation Sans / Bold"},
        {"Helvetica-Oblique", "Liberation Sans / Italic"},
        {"Helvetica-BoldOblique", "Liberation Sans / Bold Italic"},
        {"DejaVu Sans", "DejaVu Sans / Book"},
        {"Arial", "Liberation Sans / Regular"}, // fontconfig's metric-compatible alias
        {"Times New Roman", "Liberation Serif / Regular"},
    };
    for (const auto &c : cases) {
        const auto f = text::fontWithName(c.name, 20);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(faceOf(*f), c.face) << c.name;
        EXPECT_TRUE(text::fontExists(c.name)) << c.name;
    }
    // Qt would quietly substitute these; they name nothing here.
    for (const char *name : {"NoSuchFont", "", "Helvetica Neue", "Liberation Sans Ultra", "Liberation"}) {
        EXPECT_FALSE(text::fontWithName(name, 20)) << name;
        EXPECT_FALSE(text::fontExists(name)) << name;
    }
}

TEST(Fonts, PointSizesArePixels)
{
    // Qt draws whole pixel sizes: 13.5 is drawn at 14.
    const struct {
        double size;
        int pixels;
    } cases[] = {{12, 12}, {13.5, 14}, {40, 40}, {0.2, 1}, {0, 12}, {-3, 12}, {std::nan(""), 12}, {1e12, 4096}};
    for (const auto &c : cases) {
        const QFont f = *text::fontWithName("Liberation Sans", c.size);
        EXPECT_EQ(f.pixelSize(), c.pixels) << c.size;
    }
    // Liberation Sans: ascent 0.905 em, descent 0.212 em, whatever the screen's resolution.
    const QFontMetricsF fm(*text::fontWithName("Helvetica", 40));
    EXPECT_NEAR(fm.ascent() + fm.descent(), 40 * 1.117, 1);
}

TEST(Fonts, TraitsComeFromRealFaces)
{
    const QFont regular = *text::fontWithName("Liberation Sans", 20);
    struct Case {
        const char *from;
        bool bold, italic;
        const char *face;
    } cases[] = {
        {"Liberation Sans", true, false, "Liberation Sans / Bold"},
        {"Liberation Sans", false, true, "Liberation Sans / Italic"},
        {"Liberation Sans", true, true, "Liberation Sans / Bold Italic"},
        {"Liberation Sans Bold", false, true, "Liberation Sans / Bold Italic"}, // keeps the bold
        {"Liberation Sans Italic", true, false, "Liberation Sans / Bold Italic"},
        {"DejaVu Sans", false, true, "DejaVu Sans / Oblique"}, // an oblique is the italic face
        {"DejaVu Sans Condensed", true, false, "DejaVu Sans Condensed / Condensed Bold"}, // keeps the width
    };
    for (const auto &c : cases) {
        const QFont from = *text::fontWithName(c.from, 20);
        const auto to = text::convertFont(from, c.bold, c.italic);
        ASSERT_TRUE(to) << c.from;
        EXPECT_EQ(faceOf(*to), c.face) << c.from << " " << c.bold << c.italic;
        EXPECT_EQ(to->pixelSize(), 20);
    }
    EXPECT_EQ(faceOf(*text::convertFont(regular, false, false)), "Liberation Sans / Regular");
}

TEST(Fonts, AFamilyWithoutTheFaceConvertsToNothing)
{
    // The bundle's font has one bold face and no italic; Qt would slant it.
    const QFont bundled = bundle::font("Univercity", "otf", 20);
    const QString family = bundled.family();
    ASSERT_FALSE(family.isEmpty());
    ASSERT_FALSE(QFontDatabase::styles(family).isEmpty());
    const QFont f = *text::fontWithName(family, 20);
    EXPECT_FALSE(text::convertFont(f, false, true));
    EXPECT_FALSE(text::convertFont(f, true, true));
    // Bold it already is.
    EXPECT_TRUE(text::convertFont(f, true, false));
    // A family that is not installed has no faces at all.
    QFont missing("NoSuchFont");
    EXPECT_FALSE(text::convertFont(missing, true, false));
}
