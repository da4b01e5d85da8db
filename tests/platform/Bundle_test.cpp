/*
 * Checks what the bundle lookups return for names they know and names they don't, how text formats
 * are filled, and that a log message reaches a capture unchanged.
 */
#include "platform/bundle/Bundle.h"
#include "platform/log/SystemLog.h"

#include <QFontInfo>
#include <gtest/gtest.h>

TEST(Bundle, InformationDictionary)
{
    EXPECT_EQ(bundle::infoValue(QStringLiteral("CFBundleExecutable")), QStringLiteral("Orrery"));
    EXPECT_TRUE(bundle::infoValue(QStringLiteral("NoSuchKey")).isEmpty());
}

TEST(Bundle, MissingKeysAndImagesAreHandled)
{
    // A missing translation falls back to the key itself, whereas a missing information value is
    // empty.
    EXPECT_EQ(bundle::localizedString(QStringLiteral("noSuchKeyAnywhere")), QStringLiteral("noSuchKeyAnywhere"));
    EXPECT_TRUE(bundle::image(QStringLiteral("no-such-image")).isNull());
    // A name that climbs out of its folder yields a null image, like an unknown one.
    EXPECT_TRUE(bundle::image(QStringLiteral("../Info")).isNull());
    EXPECT_TRUE(bundle::image(QString()).isNull());
}

TEST(Bundle, FillFormatFillsOnlyPlaceholders)
{
    EXPECT_EQ(bundle::fillFormat(QStringLiteral("About %@"), {QStringLiteral("Orrery")}),
              QStringLiteral("About Orrery"));
    // A name holding printf directives stays as typed.
    EXPECT_EQ(bundle::fillFormat(QStringLiteral("Delete \"%@\"?"), {QStringLiteral("%s%n%@")}),
              QStringLiteral("Delete \"%s%n%@\"?"));
    // A placeholder with no argument left becomes empty text.
    EXPECT_EQ(bundle::fillFormat(QStringLiteral("%@ and %@"), {QStringLiteral("a")}), QStringLiteral("a and "));
    // Only %@ counts as a placeholder, so a bare percent sign and %d pass through.
    EXPECT_EQ(bundle::fillFormat(QStringLiteral("100% %d"), {}), QStringLiteral("100% %d"));
}

TEST(Bundle, FontFromTheBundle)
{
    EXPECT_FALSE(bundle::resourcePath(QStringLiteral("Univercity"), QStringLiteral("otf")).isEmpty());
    const QFont f = bundle::font(QStringLiteral("Univercity"), QStringLiteral("otf"), 18);
    EXPECT_EQ(f.pixelSize(), 18);
    EXPECT_FALSE(f.family().isEmpty());
    // An unknown font still gives a usable QFont in the size asked for.
    const QFont missing = bundle::font(QStringLiteral("NoFont"), QStringLiteral("otf"), 12);
    EXPECT_EQ(missing.pixelSize(), 12);
}

TEST(SystemLog, SinkSeesMessagesVerbatim)
{
    // Must exist before the write it is to see.
    syslogx::Capture capture;
    syslogx::write(QStringLiteral("Unable to move file: 100% %s"));
    // Stops the test on a wrong count, since first() needs a non-empty list.
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_EQ(capture.messages().first(), QStringLiteral("Unable to move file: 100% %s"));
}
