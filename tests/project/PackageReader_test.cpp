#include "platform/files/Files.h"
#include "project/PackageWriter.h"
#include "project/format/ProjectFormat.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int swaps = 200;

// Save `n`: each of its three files tells its number (the width text, the
// planets' names, the light colour's green).
project::CompositionValues version(int n)
{
    project::CompositionValues v;
    v.documentWidth = QString::number(n);
    v.documentHeight = QStringLiteral("600");
    v.cameraSettings = QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    for (int i = 0; i < 200; ++i)
        v.planets.append(
            planets::planetRecord::newPlanet(QString::number(i), QStringLiteral("planet %1 of save %2").arg(i).arg(n)));
    v.lightColor = image::RGBColor{1.f, float(n % 1000) / 1000.f, 0.f, 1.f};
    return v;
}

filetrees::Tree treeOf(const project::PackageFiles &p)
{
    return {{"data1.xml", p.data1}, {"data2.xml", p.data2}, {"data3.xml", p.data3}};
}

// Which save the package read is, when all three files come from that one;
// -1 for a mix.
int whichSave(const project::DecodedPackage &read)
{
    bool ok = false;
    const int n = read.widthText.toInt(&ok);
    if (!ok)
        return -1;
    const project::CompositionValues made = version(n);
    return read.planets == made.planets && read.lightColor == made.lightColor ? n : -1;
}

} // namespace

// A package on a FUSE folder that goes by path (bindfs here, as sshfs and
// the desktop's network folders do), saved over and over while Open reads
// it through the mount: replaced from outside the mount (the server side,
// another machine), where the folder descriptor holds nothing together,
// and saved by another instance through the mount. Every read gives one
// save whole, or after reading again for a while says that the package
// kept changing.
TEST(PackageReader, AnOpenThroughAFuseFolderNeverMixesTwoSaves)
{
    const QString source = testenv::scratch() + "/fuse-source";
    filesystems::FuseFolder fuse(source, testenv::scratch() + "/fuse");
    if (!fuse.mounted)
        GTEST_SKIP() << fuse.why.toStdString();
    const QString outside = source + "/orbit.qdx";
    const QString through = fuse.path + "/orbit.qdx";
    const QString next = source + "/next.qdx";
    if (files::exchangeNames(source, source) == EINVAL)
        GTEST_SKIP() << "the folder under the mount takes no exchange";
    // Made ahead, so that the writer spends its time saving.
    std::vector<project::PackageFiles> saves;
    for (int n = 0; n <= swaps; ++n)
        saves.push_back(project::encodePackage(version(n)));

    const struct {
        const char *what;
        int count;
        std::function<bool(const project::PackageFiles &)> save;
    } table[] = {
        // Put in place whole by one rename, as a save does there.
        {"replaced outside the mount", swaps,
         [&](const project::PackageFiles &files) {
             return filetrees::makeTree(next, treeOf(files)) && files::exchangeNames(next, outside) == 0 &&
                    files::removeItem(next);
         }},
        {"saved through the mount", swaps / 2,
         [&](const project::PackageFiles &files) {
             QString why;
             const bool saved = project::writePackage(files, through, testenv::appFolder(), &why);
             EXPECT_TRUE(saved) << why.toStdString();
             return saved;
         }},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        files::removeItem(outside);
        ASSERT_TRUE(filetrees::makeTree(outside, treeOf(saves[0])));
        // Saves only go forward, so two reads that agree hold one save.
        // Each save waits for an Open to begin and falls somewhere inside it.
        std::atomic<bool> done{false};
        std::atomic<int> readsBegun{0};
        std::atomic<int> failedSaves{0};
        std::thread writer([&] {
            for (int n = 1; n <= row.count; ++n) {
                const int begun = readsBegun;
                while (readsBegun == begun)
                    std::this_thread::yield();
                if (!row.save(saves[size_t(n)]))
                    ++failedSaves;
            }
            done = true;
        });

        int whole = 0;
        int readAgain = 0;
        int mixes = 0;
        std::map<std::string, int> failures;
        std::map<int, int> seen;
        while (!done) {
            project::ReadError error;
            ++readsBegun;
            const auto read = project::readPackage(through, &error, [&](std::chrono::milliseconds pause) {
                ++readAgain;
                std::this_thread::sleep_for(pause); // as Open does
            });
            if (!read) {
                // Only the alert after reading again for a while.
                EXPECT_EQ(error.kind, project::ReadError::Kind::Changing) << error.message().toStdString();
                EXPECT_EQ(error.reason, QString("it changed while it was read"));
                ++failures[error.message().toStdString()];
                continue;
            }
            const int n = whichSave(*read);
            if (n < 0)
                ++mixes;
            else
                ++whole, ++seen[n];
        }
        writer.join();
        EXPECT_EQ(failedSaves, 0);
        EXPECT_EQ(mixes, 0) << "of " << whole + mixes << " reads";
        // The reads fell among the saves.
        EXPECT_GT(seen.size(), 2u);
        std::string tally = std::to_string(whole) + " whole, " + std::to_string(readAgain) + " read again";
        for (const auto &[problem, count] : failures)
            tally += ", " + std::to_string(count) + " " + problem;
        RecordProperty(row.what, tally);
        std::cout << row.what << ": " << tally << std::endl;
    }
}
