/*
 * Checks pixel density detection and the search for the desktop picture without relying on the
 * machine's own screens or desktop. For the picture, tests set environment variables, put a fake
 * gsettings on the PATH or write a Plasma configuration file, and compare the path found. For the
 * screens, the program starts itself again with an invented screen layout and reads the answer
 * from the child's output. Changed environment variables are restored by ScopedEnv at the end of
 * each test.
 */
#include "support/TestEnv.h"
#include "toolkit/Display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// Set only in the child process, where it lets the otherwise skipped printing test run.
const char kChildFlag[] = "ORRERY_TEST_SCREENS_CHILD";

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    // Keeps the pointer, not a copy of the name, so the name must outlive the object. String
    // literals do.
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        // The old value has to be fetched before the next line replaces it.
        m_old = qgetenv(name);
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        // A variable that was not set is removed again instead of being left empty, as programs
        // may treat the two differently.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders first, since QFile does not. The file is closed when `f` goes
    // out of scope, so its content is complete for whoever reads it next.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes a real picture of 4 by 4 pixels, whatever the name says, and returns its path. The name
// may include folders.
QString picture(const QString &name)
{
    QString path = testenv::scratch() + "/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    img.save(path);
    return path;
}

// A gsettings that answers from a table: "schema key value" lines.
void fakeGsettings(const QStringList &answers)
{
    const QString bin = testenv::scratch() + "/bin";
    writeFile(bin + "/answers", answers.join('\n').toUtf8() + "\n");
    // Answers only `get`. grep takes the key as plain text, so its dots are no wildcards, and the
    // space after it keeps "picture-uri" from also matching "picture-uri-dark". The prefix is then
    // cut off, leaving the quoted value. A key missing from the table ends with status 1.
    writeFile(bin + "/gsettings", QStringLiteral("#!/bin/sh\n"
                                                 "[ \"$1\" = get ] || exit 1\n"
                                                 "line=$(grep -F \"$2 $3 \" \"%1/answers\") || exit 1\n"
                                                 "echo \"${line#\"$2 $3 \"}\"\n")
                                      .arg(bin)
                                      .toUtf8());
    // Without the execute permission the script could not be started as a command.
    QFile::setPermissions(bin + "/gsettings", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString pathWithFakes()
{
    // The fake folder comes first so that it wins over an installed gsettings. The rest of the
    // PATH stays because the script itself needs grep.
    return testenv::scratch() + "/bin:" + qEnvironmentVariable("PATH");
}

const char kKdeConfig[] = "[Containments][1]\n"
                          "formfactor=2\n"
                          "lastScreen=0\n"
                          "plugin=org.kde.panel\n"
                          "wallpaperplugin=org.kde.image\n"
                          "\n"
                          "[Containments][7]\n"
                          "lastScreen=1\n"
                          "plugin=org.kde.plasma.folder\n"
                          "wallpaperplugin=org.kde.image\n"
                          "\n"
                          "[Containments][7][Wallpaper][org.kde.image][General]\n"
                          "Image=file://%2\n"
                          "\n"
                          "[Containments][3]\n"
                          "lastScreen=0\n"
                          "plugin=org.kde.plasma.folder\n"
                          "wallpaperplugin=org.kde.image\n"
                          "\n"
                          "[Containments][3][Wallpaper][org.kde.image][General]\n"
                          "Image=%1\n";

void writeKdeConfig(const QString &mainImage, const QString &otherImage)
{
    // Both paths go into one arg() call, which fills them in together, so a percent sign in the
    // first path is not taken for a placeholder. XDG_CONFIG_HOME must already name a writable
    // folder.
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/plasma-org.kde.plasma.desktop-appletsrc",
              QString::fromLatin1(kKdeConfig).arg(mainImage, otherImage).toUtf8());
}

// Runs one test of this program again on screens of the given pixel ratios
// and returns what it printed.
QString isRetinaOn(const QList<double> &ratios)
{
    QString screens;
    // The screens stand side by side, the second starting at x = 800, so they do not overlap. The
    // comma is written before every entry but the first.
    for (int i = 0; i < ratios.size(); ++i)
        screens += QStringLiteral("%1{\"name\":\"s%2\",\"x\":%3,\"y\":0,\"width\":800,\"height\":600,"
                                  "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":%4}")
                       .arg(i ? "," : "")
                       .arg(i)
                       .arg(i * 800)
                       .arg(ratios[i]);
    const QString config = testenv::scratch() + "/screens.json";
    writeFile(config, ("{\"screens\":[" + screens + "]}").toUtf8());
    // Qt reads the platform and its screens when the application starts, so another layout needs
    // another process.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    env.insert(kChildFlag, "1");
    child.setProcessEnvironment(env);
    // The filter picks the one printing test, and the second option is needed because its
    // DISABLED_ prefix would otherwise exclude it.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ToolkitDisplayChild.DISABLED_PrintsIsRetina", "--gtest_also_run_disabled_tests"});
    if (!child.waitForFinished(30000))
        return "timeout";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // "isRetina=" has 9 characters, so the digit follows at + 9. If the marker is missing, the
    // whole output is returned and appears in the failed comparison.
    const qsizetype at = out.indexOf("isRetina=");
    return at < 0 ? out : out.mid(at + 9, 1);
}

} // namespace

TEST(ToolkitDisplayChild, DISABLED_PrintsIsRetina)
{
    // The prefix keeps the test out of normal runs. This check also skips it when someone runs all
    // disabled tests by hand.
    if (!qEnvironmentVariableIsSet(kChildFlag))
        GTEST_SKIP() << "runs only inside ToolkitDisplay.IsRetinaLooksAtEveryScreen";
    // The parent searches for exactly this text, so the two must change together.
    std::printf("isRetina=%d\n", isRetina() ? 1 : 0);
}

TEST(ToolkitDisplay, IsRetinaLooksAtEveryScreen)
{
    EXPECT_FALSE(isRetina()) << "the offscreen test screen has one pixel per point";
    EXPECT_EQ(isRetinaOn({1.0}), "0");
    EXPECT_EQ(isRetinaOn({1.0, 1.0}), "0");
    // One standard and one high-resolution screen, whichever comes first.
    EXPECT_EQ(isRetinaOn({1.0, 2.0}), "1");
    EXPECT_EQ(isRetinaOn({2.0, 1.0}), "1");
    // A fractional ratio is enough, as long as it is above 1.
    EXPECT_EQ(isRetinaOn({1.25}), "1");
}

TEST(ToolkitDisplay, GnomeBackgroundKeys)
{
    const QString light = picture("light.png");
    // The folder name contains a space, so the value must be taken whole and not only up to the
    // first blank.
    const QString dark = picture("dark folder/dark.png");
    const QString darkUri = QUrl::fromLocalFile(dark).toString();
    // The variable may list several names separated by colons, and GNOME has to be recognised when
    // it is not the first.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    ScopedEnv path("PATH", pathWithFakes());
    const QString bg = "org.gnome.desktop.background";
    const QString iface = "org.gnome.desktop.interface";

    fakeGsettings({bg + " picture-options 'zoom'", bg + " picture-uri 'file://" + light + "'",
                   bg + " picture-uri-dark '" + darkUri + "'", iface + " color-scheme 'default'"});
    EXPECT_EQ(getCurrentDesktop(), light);
    // Only the colour scheme differs from the first table, so it alone decides which of the two
    // pictures is returned.
    fakeGsettings({bg + " picture-options 'zoom'", bg + " picture-uri 'file://" + light + "'",
                   bg + " picture-uri-dark '" + darkUri + "'", iface + " color-scheme 'prefer-dark'"});
    EXPECT_EQ(getCurrentDesktop(), dark);
    // No picture shown, a picture that is gone, a picture that is not a file.
    fakeGsettings({bg + " picture-options 'none'", bg + " picture-uri 'file://" + light + "'"});
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
    fakeGsettings({bg + " picture-uri 'file:///nowhere/gone.png'"});
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
    fakeGsettings({bg + " picture-uri 'https://example.invalid/p.png'"});
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
    fakeGsettings({bg + " picture-uri ''"});
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
}

TEST(ToolkitDisplay, GnomeWithoutGsettings)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    // The PATH names a folder that is not created here, so no gsettings can be found and the call
    // must return without a value.
    ScopedEnv path("PATH", testenv::scratch() + "/empty");
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
}

TEST(ToolkitDisplay, KdeDesktopConfiguration)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    const QString main = picture("main.jpg");
    const QString other = picture("other.jpg");
    writeKdeConfig("file://" + main, other);
    EXPECT_EQ(getCurrentDesktop(), main) << "screen 0's desktop, not the panel or screen 1";
    writeKdeConfig(main, other);
    EXPECT_EQ(getCurrentDesktop(), main) << "a plain path";

    // A wallpaper package: its largest picture.
    const QString package = testenv::scratch() + "/Next";
    // All three pictures are really 4 by 4, so the size must come from the file name. The largest
    // is neither the first nor the last written, and sorting the names as text would put 800x600
    // last.
    picture("Next/contents/images/1280x800.png");
    const QString largest = picture("Next/contents/images/3840x2160.png");
    picture("Next/contents/images/800x600.png");
    // The setting names the package folder, with a trailing slash, instead of a picture file.
    writeKdeConfig("file://" + package + "/", other);
    EXPECT_EQ(getCurrentDesktop(), largest);

    writeKdeConfig("file:///nowhere/gone.jpg", other);
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
    // After the case of a missing picture comes the case of a missing configuration file.
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/plasma-org.kde.plasma.desktop-appletsrc");
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
}

TEST(ToolkitDisplay, OtherDesktopsAnswerNothing)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "XFCE");
    const QString main = picture("main.jpg");
    // A complete and valid Plasma configuration is in place, which shows that the desktop's name
    // decides and not the files found.
    writeKdeConfig(main, main);
    EXPECT_EQ(getCurrentDesktop(), std::nullopt);
}
