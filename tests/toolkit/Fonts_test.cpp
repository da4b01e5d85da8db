/*
 * Checks the font and attributed-text builders by reading back the attributes they set, and in one
 * case by drawing the text and counting pixels. Settings holds one full set of arguments for
 * setText, so a case changes just the fields it is about. Its build() makes the text, and Seen
 * unpacks the attributes of a run into typed optionals, where an empty one means that the
 * attribute was not set. The expected families rely on Helvetica being answered by Liberation
 * Sans.
 */
#include "platform/bundle/Bundle.h"
#include "platform/text/Fonts.h"
#include "toolkit/Fonts.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace toolkit;
using text::Alignment;
using text::LineStyle;

namespace {

// QFontInfo describes the font that was really matched, while the QFont holds only what was asked
// for.
QString styleOf(const QFont &f)
{
    return QFontInfo(f).styleName();
}

// The colours differ so that swapped arguments show up. Underline and stroke share red in
// Settings, so a swap between those two would not be noticed.
const image::RGBColor kRed{1, 0, 0, 1};
const image::RGBColor kGreen{0, 1, 0, 1};
const image::RGBColor kBlue{0, 0, 1, 1};
const image::RGBColor kGrey{0.5f, 0.5f, 0.5f, 0.5f};

// Short form for the long list in Seen. An absent attribute comes back as an empty optional.
template <typename T> std::optional<T> get(const text::StyledText::Attributes &a, const QString &name)
{
    return text::attributeOf<T>(a, name);
}

// A run's attributes by kind.
struct Seen {
    // Copies every value out, so a Seen stays valid after the text it was made from has gone;
    // Settings::attributes() depends on this, as its text is a temporary.
    explicit Seen(const text::StyledText::Attributes &a)
        : font(get<QFont>(a, text::StyledText::FontAttribute)),
          foreground(get<image::RGBColor>(a, text::StyledText::ForegroundColorAttribute)),
          shadow(get<text::Shadow>(a, text::StyledText::ShadowAttribute)),
          paragraph(get<text::ParagraphStyle>(a, text::StyledText::ParagraphStyleAttribute)),
          underline(get<LineStyle>(a, text::StyledText::UnderlineStyleAttribute)),
          underlineColor(get<image::RGBColor>(a, text::StyledText::UnderlineColorAttribute)),
          strikethrough(get<LineStyle>(a, text::StyledText::StrikethroughStyleAttribute)),
          strikethroughColor(get<image::RGBColor>(a, text::StyledText::StrikethroughColorAttribute)),
          kern(get<double>(a, text::StyledText::KernAttribute)),
          strokeWidth(get<double>(a, text::StyledText::StrokeWidthAttribute)),
          strokeColor(get<image::RGBColor>(a, text::StyledText::StrokeColorAttribute)),
          baselineOffset(get<double>(a, text::StyledText::BaselineOffsetAttribute))
    {
    }
    std::optional<QFont> font;
    std::optional<image::RGBColor> foreground;
    std::optional<text::Shadow> shadow;
    std::optional<text::ParagraphStyle> paragraph;
    std::optional<LineStyle> underline;
    std::optional<image::RGBColor> underlineColor;
    std::optional<LineStyle> strikethrough;
    std::optional<image::RGBColor> strikethroughColor;
    std::optional<double> kern, strokeWidth;
    std::optional<image::RGBColor> strokeColor;
    std::optional<double> baselineOffset;
};

// setText with every setting but the ones a case changes.
struct Settings {
    QString text = "Styled";
    QString font = "Helvetica";
    double size = 24;
    qint64 alignment = 0;
    qint64 underline = 0;
    qint64 strikethrough = 0;
    double kern = 0;
    double strokeWidth = 0;
    bool bold = false, italic = false;

    // The arguments without a field are fixed here: grey shadow, offset (3, -4), blur 2.5 and line
    // spacing 6. The first attribute test checks these same numbers.
    text::StyledText build() const
    {
        return setText(text, font, size, kBlue, alignment, kGrey, QSizeF(3, -4), 2.5, underline, kRed, strikethrough,
                       kGreen, kern, 6, strokeWidth, kRed, bold, italic);
    }
    // Needs at least one run. An empty text has none, so such a case has to use build() instead.
    Seen attributes() const { return Seen(build().runs().at(0).attributes); }
};

} // namespace

TEST(ToolkitFonts, MakeBolItalicFont)
{
    // Dereferenced without a check, so the test needs this font name to resolve.
    const QFont regular = *text::fontWithName("Helvetica", 18);
    EXPECT_EQ(styleOf(makeBolItalicFont(regular, false, false)), "Regular");
    EXPECT_EQ(styleOf(makeBolItalicFont(regular, true, false)), "Bold");
    EXPECT_EQ(styleOf(makeBolItalicFont(regular, false, true)), "Italic");
    EXPECT_EQ(styleOf(makeBolItalicFont(regular, true, true)), "Bold Italic");
    // Changing the face keeps the size.
    EXPECT_EQ(makeBolItalicFont(regular, true, true).pixelSize(), 18);
    // A family with no italic face gives the font back unchanged, never a slanted copy.
    const QFont bundled = *text::fontWithName(bundle::font("Univercity", "otf", 18).family(), 18);
    const QFont same = makeBolItalicFont(bundled, false, true);
    EXPECT_EQ(same, bundled);
    EXPECT_FALSE(QFontInfo(same).italic());
}

TEST(ToolkitFonts, MakeAttributedText)
{
    const text::StyledText t = makeAttributedText("Axis", "Helvetica", 16, kRed);
    ASSERT_EQ(t.runs().size(), 1u);
    const Seen a(t.runs()[0].attributes);
    ASSERT_TRUE(a.font);
    EXPECT_EQ(QFontInfo(*a.font).family(), "Liberation Sans");
    EXPECT_EQ(a.font->pixelSize(), 16);
    EXPECT_EQ(a.foreground, kRed);
    EXPECT_EQ(t.runs()[0].length, 4);
    // An unknown name leaves the font attribute out instead of putting another font in its place.
    EXPECT_FALSE(Seen(makeAttributedText("Axis", "NoSuchFont", 16, kRed).runs()[0].attributes).font);
}

TEST(ToolkitFonts, SetTextSetsEveryAttributeOverTheWholeText)
{
    Settings s;
    // Neither 0.1 nor -2.2 is exact in binary, so passing through a float changes the double. The
    // exact comparisons below can therefore tell the two precisions apart; with a value such as
    // 0.5 they could not.
    s.kern = 0.1;
    s.strokeWidth = -2.2;
    const text::StyledText t = s.build();
    // A single run as long as the text shows that every attribute covers all of it; a shorter
    // range would have split it.
    ASSERT_EQ(t.runs().size(), 1u);
    EXPECT_EQ(t.runs()[0].length, t.length());
    const Seen a(t.runs()[0].attributes);
    ASSERT_TRUE(a.font);
    EXPECT_EQ(QFontInfo(*a.font).family(), "Liberation Sans");
    EXPECT_EQ(a.font->pixelSize(), 24);
    EXPECT_EQ(a.foreground, kBlue);
    ASSERT_TRUE(a.shadow);
    EXPECT_EQ(a.shadow->color, kGrey);
    EXPECT_EQ(a.shadow->offset, QSizeF(3, -4));
    EXPECT_DOUBLE_EQ(a.shadow->blurRadius, 2.5);
    ASSERT_TRUE(a.paragraph);
    EXPECT_DOUBLE_EQ(a.paragraph->lineSpacing, 6);
    EXPECT_EQ(a.underlineColor, kRed);
    EXPECT_EQ(a.strikethroughColor, kGreen);
    EXPECT_EQ(a.strokeColor, kRed);
    // Handed over in single precision.
    EXPECT_EQ(a.kern, double(0.1f));
    EXPECT_EQ(a.strokeWidth, double(-2.2f));
    // An empty optional does not equal 0, so this checks that the offset is set, and not merely
    // missing.
    EXPECT_EQ(a.baselineOffset, 0);
}

TEST(ToolkitFonts, SetTextChoices)
{
    // One number drives all three settings in a case. For alignment, 0 to 3 pick left, centre,
    // right and justified, and 4 and -1 fall to natural. For both lines, 0 is none, 1 is single,
    // and the other values tried, even -1, give double.
    const struct {
        qint64 value;
        Alignment alignment;
        LineStyle line;
    } cases[] = {
        {0, Alignment::Left, LineStyle::None},      {1, Alignment::Center, LineStyle::Single},
        {2, Alignment::Right, LineStyle::Double},   {3, Alignment::Justified, LineStyle::Double},
        {4, Alignment::Natural, LineStyle::Double}, {-1, Alignment::Natural, LineStyle::Double},
    };
    for (const auto &c : cases) {
        Settings s;
        s.alignment = c.value;
        s.underline = c.value;
        s.strikethrough = c.value;
        const Seen a = s.attributes();
        EXPECT_EQ(a.paragraph->alignment, c.alignment) << c.value;
        EXPECT_EQ(a.underline, c.line) << c.value;
        EXPECT_EQ(a.strikethrough, c.line) << c.value;
    }
    Settings bi;
    bi.bold = bi.italic = true;
    EXPECT_EQ(styleOf(*bi.attributes().font), "Bold Italic");
}

// With an unknown font just that attribute is dropped; colour and shadow still arrive. An empty
// text gives no runs, so nothing carries attributes.
TEST(ToolkitFonts, SetTextWithAnUnknownFontOrNoText)
{
    Settings s;
    s.font = "NoSuchFont";
    const Seen a = s.attributes();
    EXPECT_FALSE(a.font);
    EXPECT_EQ(a.foreground, kBlue);
    EXPECT_TRUE(a.shadow);
    Settings empty;
    empty.text = "";
    const text::StyledText t = empty.build();
    EXPECT_EQ(t.length(), 0);
    EXPECT_TRUE(t.runs().empty());
}

TEST(ToolkitFonts, SetTextDrawsWithEveryAttribute)
{
    Settings s;
    s.text = "Orrery draws";
    s.size = 40;
    s.underline = 2;
    s.strikethrough = 1;
    // With a negative width the letters are both outlined and filled, so red and blue pixels are
    // expected together.
    s.strokeWidth = -3;
    s.kern = 2;
    const text::StyledText t = s.build();
    const text::Layout layout(t);
    QImage img(700, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    layout.draw(p, QPointF(10, 10));
    // Painting has to be finished before the pixels are read.
    p.end();
    int red = 0, blue = 0, green = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            // Adds 1 for an exact match and 0 otherwise. Blended edge pixels and the grey shadow
            // match none of the three colours, so the counts are lower than the area drawn.
            red += px == qRgb(255, 0, 0);
            green += px == qRgb(0, 255, 0);
            blue += px == qRgb(0, 0, 255);
        }
    EXPECT_GT(red, 200) << "underline and outline";
    EXPECT_GT(green, 100) << "strikethrough";
    EXPECT_GT(blue, 100) << "fill";
}
