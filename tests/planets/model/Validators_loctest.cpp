// Runs under C.UTF-8 and again under de_DE.UTF-8: a decimal comma locale
// must not change which texts the rules accept.
#include "planets/model/Validators.h"

#include <gtest/gtest.h>

using namespace planets;

namespace {

struct Case {
    const char *text;
    bool any;     // validatePosNegFloat
    bool posOnly; // validatePosOnlyFloat
    bool radius;  // validatePosRadius
    bool fov;     // validateFov
};

// Bounds are compared in single precision: 90.000001 reads as 90f, 90.000004
// does not; 0.1 reads as 0.1f (just above 0.1), 0.09999999 below it.
const Case kCases[] = {
    {"", false, false, false, false},
    {"5.", false, false, false, false},
    {".", false, false, false, false},
    {"1e3", false, false, false, false},
    {" 5", false, false, false, false},
    {"5\n", false, false, false, false},
    {"0,5", false, false, false, false},
    {"inf", false, false, false, false},
    {"nan", false, false, false, false},
    {"0x10", false, false, false, false},
    {"+.5", true, true, true, false},
    {"-5", true, false, false, false},
    {"0", true, false, false, false},
    {"0.0", true, false, false, false},
    {"-1", true, false, false, false},
    {"0.5", true, true, true, false},
    {"0.1", true, true, true, false},
    {"0.09999999", true, true, false, false},
    {"29.9", true, true, true, false},
    {"30", true, true, true, true},
    {"45.0", true, true, true, true},
    {"90", true, true, true, true},
    {"90.000001", true, true, true, true},
    {"90.000004", true, true, true, false},
    {"500.000000", true, true, true, false},
    // The camera's distance has a far bound as well.
    {"1000000", true, true, true, false},
    {"1000000.1", true, false, true, false},
    {"1000000000000000", true, false, true, false},
    // Not finite in single precision: refused everywhere.
    {"340282356779733661637539395458142568448", false, false, false, false},
    {"-10000000000000000000000000000000000000000", false, false, false, false},
    {"340282346638528859811704183484516925440", true, false, true, false}, // the largest float
};

TEST(Validators, NumericRulesFollowSinglePrecisionBounds)
{
    for (const Case &c : kCases) {
        const QString t = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validatePosNegFloat(t), c.any);
        EXPECT_EQ(validatePosOnlyFloat(t), c.posOnly);
        EXPECT_EQ(validatePosRadius(t), c.radius);
        EXPECT_EQ(validateFov(t), c.fov);
    }
}

TEST(Validators, UnusedRangeRulesIncludeTheirBounds)
{
    EXPECT_TRUE(validateOneZeroFloat("0"));
    EXPECT_TRUE(validateOneZeroFloat("1"));
    EXPECT_FALSE(validateOneZeroFloat("1.0001"));
    EXPECT_FALSE(validateOneZeroFloat("-0.1"));
    EXPECT_TRUE(validatePosNegFloat2("-360"));
    EXPECT_TRUE(validatePosNegFloat2("360"));
    EXPECT_FALSE(validatePosNegFloat2("360.001"));
    EXPECT_FALSE(validatePosNegFloat2("5."));
}

TEST(Validators, NameNeedsACharacterOtherThanTabsAndSpaceSeparators)
{
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        {"", false},
        {" ", false},
        {"\t", false},
        {" \t  \t", false},
        {QString(QChar(0x00A0)) + QChar(0x3000), false}, // no-break and ideographic spaces
        {"a", true},
        {"  a  ", true},
        {"\n", true}, // a line break is a character
        {"\r", true},
        {"%@", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(validateCreatePlanet(c.text), c.ok);
        EXPECT_EQ(validateAddText(c.text), c.ok);
    }
}

} // namespace
