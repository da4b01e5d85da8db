#include "platform/files/Files.h"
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
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int swaps = 400;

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
// the desktop's network folders do) replaced from outside the mount, save
// after save, while Open reads it through the mount: the folder descriptor
// holds nothing together there, yet every read gives one save whole, or
// after reading again for a while says that the package kept changing.
TEST(PackageReader, AnOpenThroughAFuseFolderNeverMixesTwoSaves)
{
    const QString source = testenv::scratch() + "/fuse-source";
    filesystems::FuseFolder fuse(source, testenv::scratch() + "/fuse");
    if (!fuse.mounted)
        GTEST_SKIP() << fuse.why.toStdString();
    const QString package = source + "/orbit.qdx";
    const QString next = source + "/next.qdx";
    ASSERT_TRUE(filetrees::makeTree(package, treeOf(project::encodePackage(version(0)))));
    // The saves are made ahead, so that the writer only swaps.
    std::vector<filetrees::Tree> saves;
    for (int n = 1; n <= swaps; ++n)
        saves.push_back(treeOf(project::encodePackage(version(n))));
    if (files::exchangeNames(package, package) == EINVAL)
        GTEST_SKIP() << "the folder under the mount takes no exchange";

    // Each save is put in place whole in one rename, as a save does: saves
    // only go forward, so two reads that agree hold one save. Each swap
    // waits for a read to begin and falls somewhere inside it, while the
    // next save is being made.
    std::atomic<bool> done{false};
    std::atomic<int> readsBegun{0};
    std::atomic<int> failedSwaps{0};
    std::thread writer([&] {
        for (const filetrees::Tree &save : saves) {
            const int begun = readsBegun;
            while (readsBegun == begun)
                std::this_thread::yield();
            if (!filetrees::makeTree(next, save) || files::exchangeNames(next, package) != 0 ||
                !files::removeItem(next))
                ++failedSwaps;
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
        const auto read = project::readPackage(fuse.path + "/orbit.qdx", &error, [&](std::chrono::milliseconds) {
            ++readAgain;
            ++readsBegun;
        });
        if (!read) {
            EXPECT_EQ(error.kind, project::ReadError::Kind::Changing) << error.message().toStdString();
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
    ASSERT_EQ(failedSwaps, 0);
    EXPECT_EQ(mixes, 0) << "of " << whole + mixes << " reads";
    // The reads fell among the swaps.
    EXPECT_GT(seen.size(), 2u);
    std::string tally = std::to_string(whole) + " whole, " + std::to_string(readAgain) + " read again";
    for (const auto &[problem, count] : failures)
        tally += ", " + std::to_string(count) + " " + problem;
    RecordProperty("reads", tally);
    std::cout << tally << std::endl;
}
