/*
 * Runs the toolkit's path, copy, move, delete, listing, text and bookmark functions against real
 * files. Tests that touch the disk take a folder from testenv::scratch(), build what they need in
 * it with the small helpers below, and then look at the disk again through readAll and lexists.
 * The fixtures mix ordinary files with links, FIFOs, a socket and an unreadable file, since
 * copying, deleting and reading must treat these differently. Calls that cannot do their work are
 * expected to leave the disk as it was or to hand back an empty result.
 */
#include "toolkit/FileHelpers.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace toolkit;

namespace {

// Creates missing parent folders first, so a test can name a deep path straight away. The ASSERT
// needs a void function and leaves only this helper when it fails; the calling test runs on. The
// file is closed, and its data flushed, when f goes out of scope, so the next call already sees
// the content.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Uses lstat, which looks at the entry itself and does not follow a link. A dangling link
// therefore counts as present, which the delete tests need in order to see that the link itself
// has gone.
bool lexists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Arguments are in symlink's order: first what the link holds, then where it is made. The target
// need not exist, but the folder of the link must.
void makeLink(const QString &target, const QString &link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// Opening a FIFO for plain reading blocks until a writer comes. No test supplies a writer, so a
// function that opened one this way would hang instead of failing.
void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// A folder with a file, a hidden file, a subfolder, a link that leads out
// of it and a FIFO.
QString makeTree(const QString &at, const QString &outside)
{
    // This first write also creates the folder itself, which makeLink and makeFifo rely on further
    // down.
    writeFile(at + "/a.txt", "A");
    writeFile(at + "/.hidden", "H");
    writeFile(at + "/sub/b.txt", "B");
    writeFile(outside + "/secret.txt", "S");
    makeLink(outside, at + "/out");
    makeFifo(at + "/pipe");
    return at;
}

} // namespace

// A folder whose suffix is qdx, in either case, is a package: it counts as a directory only when
// the second argument is true. The suffix alone is not enough, as file.qdx is a plain file and
// fails both ways, while a link to a folder counts as that folder.
TEST(FileHelpers, FoldersAndPackages)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/file.qdx", "not a folder");
    QDir().mkpath(dir + "/Project.qdx");
    QDir().mkpath(dir + "/Other.QDX");
    QDir().mkpath(dir + "/plain");
    makeLink(dir + "/plain", dir + "/link");
    makeFifo(dir + "/pipe");
    struct Case {
        QString path;
        // Expected answers for a second argument of false and of true, in that order.
        bool withoutPackages, withPackages;
    } cases[] = {
        {"", false, false},
        {dir + "/plain", true, true},
        {dir + "/link", true, true},
        {dir + "/Project.qdx", false, true},
        {dir + "/Other.QDX", false, true},
        {dir + "/file.qdx", false, false},
        {dir + "/pipe", false, false},
        {dir + "/missing", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isPathDirectory(c.path, false), c.withoutPackages) << c.path.toStdString();
        EXPECT_EQ(isPathDirectory(c.path, true), c.withPackages) << c.path.toStdString();
    }
}

TEST(FileHelpers, UniqueAndTypes)
{
    // The comparison is case-sensitive, so "A" does not clash with "a". One match or several give
    // the same false, and an empty list has nothing to clash with.
    EXPECT_TRUE(validateUnique("a", {"A", "b"}));
    EXPECT_FALSE(validateUnique("a", {"a", "a"}));
    EXPECT_TRUE(validateUnique("a", {}));

    const QString dir = testenv::scratch();
    writeFile(dir + "/notes.txt", "hello");
    // The result is an optional, and an empty optional never equals a value, so this also checks
    // that a type was found.
    EXPECT_EQ(getfiletype1(dir + "/notes.txt"), QStringLiteral("text/plain"));
    // Only the presence of a value is checked here, not its wording.
    EXPECT_TRUE(getfiletype2(dir + "/notes.txt").has_value());
    EXPECT_EQ(getfiletype1(dir), QStringLiteral("inode/directory"));
    EXPECT_FALSE(getfiletype1(dir + "/missing.txt").has_value());
    EXPECT_FALSE(getfiletype2(dir + "/missing.txt").has_value());
    EXPECT_FALSE(getfiletype1("").has_value());
}

// Pure text work: most of these paths need not exist, and the expected results follow from the
// characters alone.
TEST(FileHelpers, PathTexts)
{
    // A trailing slash is dropped before the last part is cut off, so "/tmp/lock/" gives "/tmp"
    // and not "/tmp/lock". The root is its own directory, a name without a slash has the directory
    // "", and a doubled slash goes as a whole: "a//b" gives "a".
    struct Case {
        const char *path, *directory;
    } cases[] = {
        {"/tmp/scratch.tiff", "/tmp"},
        {"/tmp/lock/", "/tmp"},
        {"/tmp/", "/"},
        {"/tmp", "/"},
        {"/", "/"},
        {"scratch.tiff", ""},
        {"", ""},
        {"a//b", "a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getitsDirectory(c.path), QString(c.directory)) << c.path;

    // Each space gains one backslash, written doubled in the C++ literal. A tab stays as it is, so
    // this form covers spaces and is not general quoting; convertShellString does that.
    EXPECT_EQ(convertShell("/Volumes/My Disk/a b"), "/Volumes/My\\ Disk/a\\ b");
    EXPECT_EQ(convertShell(""), "");
    EXPECT_EQ(convertShell("a\tb"), "a\tb");
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped quote added
    // and the quote opened again: it's becomes 'it', \', 's' written together. An empty text must
    // still give '' or the shell would see no argument at all.
    EXPECT_EQ(convertShellString("it's"), "'it'\\''s'");
    EXPECT_EQ(convertShellString(""), "''");

    // The flag decides about the trailing slash: with true, "/tmp/dir" becomes "/tmp/dir/". The
    // space is percent-encoded, and an empty path gives an empty URL, not the root.
    EXPECT_EQ(convertpathURL("/tmp/a b", false), QUrl("file:///tmp/a%20b"));
    EXPECT_EQ(convertpathURL("/tmp/dir", true), QUrl("file:///tmp/dir/"));
    EXPECT_TRUE(convertpathURL("", false).isEmpty());
}

// Sends the quoted text through a real shell. Any character that escaped the quoting would be
// expanded, split or run, and the output would differ from the input.
TEST(FileHelpers, ShellQuotingGivesBackTheText)
{
    const QString tricky = QString::fromUtf8("it's $HOME `id` \"q\" \\ *?\n'' é; rm -rf x");
    QProcess sh;
    // printf %s adds no newline of its own, so the output can be compared exactly, including the
    // newline inside the text.
    sh.start("/bin/sh", {"-c", "printf %s " + convertShellString(tricky)});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), tricky);
}

// copyfile1 takes the folder to copy into and keeps the source's own name, while copyfile2 takes
// the full target path. Both refuse a target that already exists.
TEST(FileHelpers, CopyTakesLinksAsLinksAndNeverMerges)
{
    const QString dir = testenv::scratch();
    makeTree(dir + "/src", dir + "/outside");
    QDir().mkpath(dir + "/dest");

    copyfile1(dir + "/src", dir + "/dest");
    const QString copy = dir + "/dest/src";
    EXPECT_EQ(readAll(copy + "/a.txt"), "A");
    EXPECT_EQ(readAll(copy + "/.hidden"), "H");
    EXPECT_EQ(readAll(copy + "/sub/b.txt"), "B");
    // The link is copied as a link: what it leads to is not copied.
    EXPECT_TRUE(QFileInfo(copy + "/out").isSymLink());
    EXPECT_EQ(QFileInfo(copy + "/out").symLinkTarget(), dir + "/outside");
    struct stat st;
    // lstat reads the entry's type without opening the pipe, which could block.
    ASSERT_EQ(::lstat(QFile::encodeName(copy + "/pipe").constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A second copy to the same place leaves the first one as it is.
    writeFile(dir + "/src/new.txt", "N");
    // The source now differs from the first copy in two ways: a new file would show a merge, and
    // the changed a.txt would show an overwrite.
    writeFile(dir + "/src/a.txt", "changed");
    copyfile1(dir + "/src", dir + "/dest");
    EXPECT_FALSE(lexists(copy + "/new.txt"));
    EXPECT_EQ(readAll(copy + "/a.txt"), "A");

    // copyfile2 onto an existing file or folder does nothing either.
    writeFile(dir + "/target.txt", "T");
    copyfile2(dir + "/src/a.txt", dir + "/target.txt");
    EXPECT_EQ(readAll(dir + "/target.txt"), "T");
    copyfile2(dir + "/src", copy);
    EXPECT_FALSE(lexists(copy + "/new.txt"));
    // With a free target path the copy goes through, and it carries the text written after the
    // first copy.
    copyfile2(dir + "/src/a.txt", dir + "/fresh.txt");
    EXPECT_EQ(readAll(dir + "/fresh.txt"), "changed");
}

// A copy either arrives complete or leaves nothing at the target.
TEST(FileHelpers, CopyIntoItselfOrOfAnUncopyableTreeLeavesNothing)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/src/a.txt", "A");
    QDir().mkpath(dir + "/src/inner");
    // The target lies inside the source, so a naive walk would keep meeting its own output.
    copyfile1(dir + "/src", dir + "/src/inner");
    EXPECT_FALSE(lexists(dir + "/src/inner/src"));

    writeFile(dir + "/bad/a.txt", "A");
    ASSERT_TRUE(testenv::makeSocketFile(dir + "/bad/socket")); // no copy can be made of it, even by root
    QDir().mkpath(dir + "/dest");
    copyfile1(dir + "/bad", dir + "/dest");
    // The folder also holds a.txt, which can be copied, yet not even a partial "bad" folder may
    // remain.
    EXPECT_FALSE(lexists(dir + "/dest/bad"));
    // Source and destination both lie in the scratch folder, and the refused copy above left the
    // name "bad" free in dest.
    movefile(dir + "/bad", dir + "/dest");
    // Within one file system the move is a rename and takes the socket along.
    EXPECT_TRUE(lexists(dir + "/dest/bad/socket"));
}

TEST(FileHelpers, CopyOfAnUnreadableFileFailsWhole)
{
    // Root passes permission checks, so the locked file would be copied and the test would fail
    // for no fault of the code.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString dir = testenv::scratch();
    writeFile(dir + "/src/a.txt", "A");
    writeFile(dir + "/src/locked.txt", "L");
    ::chmod(QFile::encodeName(dir + "/src/locked.txt").constData(), 0);
    QDir().mkpath(dir + "/dest");
    copyfile1(dir + "/src", dir + "/dest");
    // a.txt is readable, but one unreadable file is enough to drop the whole copy.
    EXPECT_FALSE(lexists(dir + "/dest/src"));
}

TEST(FileHelpers, MoveKeepsTheSourceWhenTheTargetExists)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/a.txt", "new");
    writeFile(dir + "/dest/a.txt", "old");
    movefile(dir + "/a.txt", dir + "/dest");
    // Both files are checked, as a refused move must neither overwrite the target nor remove the
    // source.
    EXPECT_EQ(readAll(dir + "/a.txt"), "new");
    EXPECT_EQ(readAll(dir + "/dest/a.txt"), "old");

    makeTree(dir + "/tree", dir + "/outside");
    movefile(dir + "/tree", dir + "/dest");
    // The whole tree has left its old place, and the link travels as a link, so the folder it
    // leads to keeps its file.
    EXPECT_FALSE(lexists(dir + "/tree"));
    EXPECT_EQ(readAll(dir + "/dest/tree/sub/b.txt"), "B");
    EXPECT_TRUE(QFileInfo(dir + "/dest/tree/out").isSymLink());
    EXPECT_EQ(readAll(dir + "/outside/secret.txt"), "S");

    movefile(dir + "/missing", dir + "/dest");
    EXPECT_FALSE(lexists(dir + "/dest/missing"));
}

TEST(FileHelpers, DeleteAllFilesStaysInsideTheFolder)
{
    const QString dir = testenv::scratch();
    makeTree(dir + "/tree", dir + "/outside");
    // A link to nothing must go too. A check that follows links would take it for missing and
    // leave it behind, and the folder could then not be removed.
    makeLink(dir + "/nowhere", dir + "/tree/dangling");
    deleteAllFiles(dir + "/tree");
    EXPECT_FALSE(lexists(dir + "/tree"));
    EXPECT_EQ(readAll(dir + "/outside/secret.txt"), "S");

    // A link in the folder's place goes; the folder it leads to keeps its content.
    makeLink(dir + "/outside", dir + "/via");
    deleteAllFiles(dir + "/via");
    EXPECT_FALSE(lexists(dir + "/via"));
    EXPECT_EQ(readAll(dir + "/outside/secret.txt"), "S");

    // "" is no folder at all, never the working folder.
    writeFile(dir + "/cwd/keep.txt", "K");
    // The working folder belongs to the whole process, so it is put back before the result is
    // checked.
    const QString before = QDir::currentPath();
    // This has to be an ASSERT: if the change failed and the test went on, the call below would
    // run in the folder the tests were started from.
    ASSERT_TRUE(QDir::setCurrent(dir + "/cwd"));
    deleteAllFiles("");
    QDir::setCurrent(before);
    EXPECT_EQ(readAll(dir + "/cwd/keep.txt"), "K");

    deleteAllFiles(dir + "/missing");
    EXPECT_EQ(readAll(dir + "/outside/secret.txt"), "S");
}

TEST(FileHelpers, ListingsCountHiddenEntriesAndFullPathsDoNot)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/f/.DS_Store", "");
    writeFile(dir + "/f/a", "");
    writeFile(dir + "/f/b", "");
    // The hidden .DS_Store counts here, giving 3, while getFileContents below leaves it out and
    // gives 2 paths.
    EXPECT_EQ(countFiles(dir + "/f"), 3);
    auto paths = getFileContents(dir + "/f");
    ASSERT_TRUE(paths.has_value());
    // Sorted first, so the test does not depend on the order in which the entries are listed.
    paths->sort();
    EXPECT_EQ(*paths, QStringList({dir + "/f/a", dir + "/f/b"}));
    EXPECT_EQ(getFileContents(dir + "/f/")->size(), 2);
    // A trailing slash on the folder must not lead to a double slash in the paths.
    EXPECT_EQ(getFileContents(dir + "/f/")->first().count("//"), 0);

    QDir().mkpath(dir + "/empty");
    EXPECT_EQ(countFiles(dir + "/empty"), 0);
    // A folder with no entries at all gives no list, whereas one with only hidden entries gives an
    // empty list. Callers have to handle both.
    EXPECT_FALSE(getFileContents(dir + "/empty").has_value());
    writeFile(dir + "/hidden/.only", "");
    ASSERT_TRUE(getFileContents(dir + "/hidden").has_value());
    EXPECT_TRUE(getFileContents(dir + "/hidden")->isEmpty());

    makeFifo(dir + "/pipe");
    // For anything that is not a folder the count is 0, the same as for an empty folder, so the
    // count alone cannot tell them apart.
    for (const QString &notAFolder : {QString(), dir + "/missing", dir + "/f/a", dir + "/pipe"}) {
        EXPECT_EQ(countFiles(notAFolder), 0) << notAFolder.toStdString();
        EXPECT_FALSE(getFileContents(notAFolder).has_value()) << notAFolder.toStdString();
    }
}

TEST(FileHelpers, ReadingTextFiles)
{
    const QString dir = testenv::scratch();
    // Each line end starts a new line, even at the end of the file, so n line ends give n + 1
    // lines and an empty file gives one empty line. \r\n counts as one end. The third literal is
    // split because a hex escape swallows following hex digits, and c and d are such digits. In
    // the last case the three leading bytes do not show up in the line.
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb\xe2\x80\xa8"
         "c\xc2\x85"
         "d",
         {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n\r\n", {"", "", ""}},
        {"", {""}},
        {"\xef\xbb\xbfnum\xc3\xa9ro", {QString::fromUtf8("num\xc3\xa9ro")}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir + QStringLiteral("/t%1.txt").arg(n++);
        writeFile(path, c.bytes);
        EXPECT_EQ(readTextlines(path), c.lines) << c.bytes.toStdString();
    }
    writeFile(dir + "/plain.txt", "one\r\ntwo");
    // Unlike readTextlines, readText keeps the line ends as they are in the file.
    EXPECT_EQ(readText(dir + "/plain.txt"), QStringLiteral("one\r\ntwo"));

    // Invalid or cut-off UTF-8 is no text, rather than a text with replacement characters.
    writeFile(dir + "/latin1.txt", "caf\xe9");
    writeFile(dir + "/cut.txt", "ab\xc3");
    makeFifo(dir + "/pipe");
    // Folders and pipes are refused along with missing files. An empty optional is the failure
    // sign, since an empty file is a valid text.
    for (const QString &bad :
         {QString(), dir + "/latin1.txt", dir + "/cut.txt", dir + "/missing", dir, dir + "/pipe"}) {
        EXPECT_FALSE(readText(bad).has_value()) << bad.toStdString();
        EXPECT_FALSE(readTextlines(bad).has_value()) << bad.toStdString();
    }
}

// Turns a file URL into data and back. Making the data needs an existing local file or folder, and
// resolving it needs intact data and a file that is still there.
TEST(FileHelpers, BookmarksFindTheFileAgain)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/chosen file.txt", "x");
    const auto data = convertURLtoBookmark(QUrl::fromLocalFile(dir + "/chosen file.txt"));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(convertBookmarktoURL(*data), QUrl::fromLocalFile(dir + "/chosen file.txt"));
    EXPECT_TRUE(convertURLtoBookmark(QUrl::fromLocalFile(dir)).has_value());

    EXPECT_FALSE(convertURLtoBookmark(QUrl("https://example.com/a")).has_value());
    EXPECT_FALSE(convertURLtoBookmark(QUrl::fromLocalFile(dir + "/missing")).has_value());
    EXPECT_FALSE(convertURLtoBookmark(QUrl()).has_value());

    // Damaged data resolves to nothing.
    for (const QByteArray &bad :
         {QByteArray(), data->left(data->size() - 1), *data + "x", QByteArray(64, '\xff'), QByteArray("ORBK")})
        EXPECT_FALSE(convertBookmarktoURL(bad).has_value()) << bad.toHex().toStdString();
    // A single changed bit in the first byte is enough for the data to be refused.
    QByteArray flipped = *data;
    flipped[0] = char(flipped[0] ^ 1);
    EXPECT_FALSE(convertBookmarktoURL(flipped).has_value());

    // The data itself is still intact here; only the file has gone.
    QFile::remove(dir + "/chosen file.txt");
    EXPECT_FALSE(convertBookmarktoURL(*data).has_value());
}

TEST(FileHelpers, VolumesAndSizes)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/f.bin", QByteArray(1234, 'x'));
    makeLink(dir + "/f.bin", dir + "/link");
    const auto volume = getVolumeName(dir);
    ASSERT_TRUE(volume.has_value());
    // The name depends on the machine, so the test asks only that it is not empty.
    EXPECT_FALSE(volume->isEmpty());
    EXPECT_FALSE(getVolumeName(dir + "/missing").has_value());
    EXPECT_FALSE(getVolumeName("").has_value());

    EXPECT_EQ(getFilesize(dir + "/f.bin"), 1234);
    // The link's own size: the length of the path it holds.
    EXPECT_EQ(getFilesize(dir + "/link"), (dir + "/f.bin").toUtf8().size());
    // A missing file reports 0, just as an empty one would.
    EXPECT_EQ(getFilesize(dir + "/missing"), 0);
    EXPECT_EQ(getFilesize(""), 0);
}
