/*
 * Checks which file a sound name leads to and what playing it logs. Most tests point the resource
 * folder at a scratch folder through a scoped helper, then compare the captured log: a missing
 * file gives one message, an unplayable one gives none.
 */
#include "platform/bundle/Bundle.h"
#include "platform/log/SystemLog.h"
#include "support/TestEnv.h"
#include "toolkit/Sound.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace toolkit;

namespace {

// Points the resource folder at a test folder for as long as it lives.
class ResourceFolder {
public:
    explicit ResourceFolder(const QString &path)
    {
        QDir().mkpath(path);
        bundle::setResourceFolder(path);
    }
    // Clears the setting even when a failed assertion leaves the test early, so the scratch folder
    // doesn't carry over into the next test.
    ~ResourceFolder() { bundle::setResourceFolder({}); }
};

} // namespace

TEST(ToolkitSound, TheShippedSoundIsARealFileBesideTheProgram)
{
    const QString path = bundle::resourceFilePath("Chime", "wav");
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    // Qt paths that start with a colon name compiled-in resources, and those would pass the file
    // check above as well.
    EXPECT_FALSE(path.startsWith(":")) << "not only a compiled-in resource";
    syslogx::Capture log;
    QElapsedTimer t;
    t.start();
    playSound("Chime", "wav");
    EXPECT_LT(t.elapsed(), 2000) << "never waits for the sound, nor for a missing audio device";
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(ToolkitSound, AMissingSoundLogsItsPathOnce)
{
    const ResourceFolder folder(testenv::scratch() + "/Resources");
    syslogx::Capture log;
    playSound("Missing", "wav");
    EXPECT_EQ(log.messages(), QStringList({"error, file not found: " + testenv::scratch() + "/Resources/Missing.wav"}));
}

TEST(ToolkitSound, NamesThatLeaveTheFolderFindNothing)
{
    const ResourceFolder folder(testenv::scratch() + "/Resources");
    // This file really exists, so "../outside" would find it if the name were simply joined to the
    // folder. The "(null)" in the message shows that no path was formed.
    QFile outside(testenv::scratch() + "/outside.wav");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    for (const auto &[name, type] : {std::pair("../outside", "wav"), std::pair("", "wav"), std::pair("a", "b/c")}) {
        syslogx::Capture log;
        playSound(name, type);
        EXPECT_EQ(log.messages(), QStringList({"error, file not found: (null)"})) << name << "." << type;
    }
    // A folder is no sound file either.
    QDir().mkpath(testenv::scratch() + "/Resources/Folder.wav");
    syslogx::Capture log;
    playSound("Folder", "wav");
    EXPECT_EQ(log.messages().size(), 1);
}

TEST(ToolkitSound, AFileThatHoldsNoSoundPlaysNothingQuietly)
{
    const ResourceFolder folder(testenv::scratch() + "/Resources");
    QFile junk(testenv::scratch() + "/Resources/Junk.wav");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a sound at all");
    // Closing writes out the buffered bytes before the sound is opened.
    junk.close();
    syslogx::Capture log;
    playSound("Junk", "wav");
    // Lets events queued by the playback run while the capture is still active, so a late message
    // would be seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.messages().isEmpty());
}
