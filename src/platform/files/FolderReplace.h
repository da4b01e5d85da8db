#pragma once

#include "platform/files/Access.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Replacing a folder (a document package) so that a failure, a killed
// process or another process saving at the same moment never costs what was
// at the target: at every moment the target holds the old item or a new
// one, whole.
namespace files {

// An entry a filled staging folder holds (FolderReplace.cpp).
struct HeldEntry;

// One replacement of `target` (a link there is followed, and stays a link):
// it waits for any other replacement in the target's folder to end, from
// this process or another, and makes a fresh hidden folder of its own beside
// the target to stage the new item in. Being beside it, the staged folder
// swaps with the target by a rename on the target's own file system: one
// atomic exchange where the file system offers it, else the old item set
// aside under a fresh name, the new one moved in and the old one removed
// (write access is given back first to what was read-only in it). Where
// the file system takes no rename flags at all, those are plain renames
// under the lock. Before staging it sorts out what replacements cut short
// left in the folder (see recoverReplacements); where that puts an item
// back at the target, the replacement stops there, saying so, rather than
// replace what its caller did not know was there. The staging folder is
// private until the commit, when the new item takes the old one's access
// (see takeAccess). The replacement is noted in `journalFolder` until it is
// done, so that one cut short is finished by recoverReplacements; a note
// that cannot be written is logged and the replacement goes on. A
// replacement dropped before its commit removes its staging folder.
class FolderReplacement {
public:
    // How the wait for another replacement in the folder passes.
    enum class Wait {
        Blocking,
        // The thread's events keep being handled (a window repaints, its
        // timers run) where the thread has an event loop; elsewhere as
        // Blocking. On the main thread it is a NestedWait: what the user
        // does meanwhile is dropped. The caller must bear what timers and
        // queued calls may run meanwhile.
        EventsRunning,
    };

    // With `ownNames`, only an item that isReplaceable by them is replaced:
    // anything else at the target stops the replacement before anything is
    // made, and again if it comes there before the commit. With `bound`,
    // the new item is no more open than the folder it was read from was,
    // unless that folder is still the one at the target (see takeAccess).
    FolderReplacement(const QString &target, const QString &journalFolder, Wait wait = Wait::Blocking,
                      QStringList ownNames = {}, std::optional<AccessSnapshot> bound = std::nullopt);
    ~FolderReplacement();
    FolderReplacement(const FolderReplacement &) = delete;
    FolderReplacement &operator=(const FolderReplacement &) = delete;

    // The folder to fill; empty when none could be made (the reason is in
    // error()).
    const QString &stagingFolder() const { return m_staging; }
    // The target, links followed.
    const QString &target() const { return m_target; }
    const QString &error() const { return m_error; }
    // Whether it stopped because what is at the target is not its to replace.
    bool refusedTarget() const { return m_refusedTarget; }
    // Whether it stopped because the target's file system cannot keep the
    // package as it is to be: it keeps modes of its own, more open than the
    // package may be, or a rename there loses what a folder holds.
    bool refusedFileSystem() const { return m_refusedFileSystem; }
    // Where what the replacement moved from the target and could not put
    // back now is, under a name no recovery takes; empty when nothing is.
    const QString &keptAside() const { return m_keptAside; }
    // Where it refused a folder that cannot be read: the errno of the read.
    int refusedReadError() const { return m_refusedReadError; }
    // The new item as the commit put it in place: taken from the staging
    // folder once it had its access, so that no other folder put at the
    // target after the commit is taken for it.
    const std::optional<AccessSnapshot> &committedAccess() const { return m_committed; }

    // Writes the file `name` into the staging folder, private until the
    // commit; it fails where the file system makes it more open than the
    // commit is to leave it.
    bool stageFile(const QString &name, const QByteArray &data, QString *error = nullptr);

    // Puts the staging folder in place of the target. Before anything at
    // the target moves, it sees that a rename in its folder keeps what a
    // folder holds (once per folder and run), and after the swap that the
    // target holds what was staged. On failure the target is as it was,
    // nothing is left beside it, and `error` holds the system's reason; only
    // where the swap itself lost what was staged does the old item stay
    // beside it (see keptAside).
    bool commit(QString *error = nullptr);

private:
    void end();
    // Puts what was at the target back where the exchange or set-aside that
    // moved it to `old` found it, after the item there proved not replaceable.
    void refuseSwapped(const QString &old, bool exchanged, QString *error);
    // Whether a rename in the target's folder keeps what the staging folder
    // (open as `staged`) holds, `held`; the staging folder takes a fresh
    // name in finding out.
    bool renamesKeepWhatIsStaged(int staged, const std::vector<HeldEntry> &held, QString *error);
    // Moves `path` to a free name beside the target that no recovery takes
    // for a leftover, and notes it in keptAside.
    void keepAside(const QString &path);
    // Marks the replacement refused for the item found at `item`, and
    // answers why.
    QString refusal(const QString &item);

    QString m_target;
    QString m_journalFolder;
    QString m_journalEntry;
    QString m_staging;
    QString m_error;
    // The staging folder's and the set-aside item's paths, once made.
    QString m_stagingMade;
    QString m_setAsideMade;
    QStringList m_ownNames;
    QString m_keptAside;
    bool m_refusedTarget = false;
    bool m_refusedFileSystem = false;
    // The process's umask, read once for the whole replacement.
    unsigned m_umask = 0;
    int m_refusedReadError = 0;
    std::optional<AccessSnapshot> m_bound;
    std::optional<AccessSnapshot> m_committed;
    int m_lock = -1;
    // Whether nothing of the target's was beside it when the lock was taken.
    bool m_clear = false;
};

// Finishes replacements cut short (a crash, a kill, a power cut): an old
// item set aside while its target is missing is put back; the leftovers
// beside a target are removed, those of an earlier version's fixed names
// too, but only an item that isSaversItem (for a leftover, the package's
// owner is that of what is at its target): anything else under such a
// name is left, and logged. For every target noted in `journalFolder`, and
// for `target` when one is given; in their folders also an item set aside
// under another name that is free, since a replacement whose note could
// not be written is known by nothing else (not for names so long that
// theirs took a digest: those are put back only for their own target). A
// folder where a replacement is under way is left to it, and so is one
// that takes no lock (its note stays for a later start).
void recoverReplacements(const QString &journalFolder, const QString &target = QString());

// Where nothing is at `target` (a link there followed) but an item that a
// replacement of it cut short had set aside lies beside it, puts it back
// under the folder's lock, waiting for another replacement there as a
// FolderReplacement does; answers whether it did. For an open or a save
// that would otherwise find nothing there.
bool putBackSetAside(const QString &target, FolderReplacement::Wait wait = FolderReplacement::Wait::Blocking);

// Whether a replacement given `ownNames` may replace what is at `target`
// (a link there followed): nothing, or a folder that holds nothing or one
// of those names; anything does where no name is given. A folder that
// cannot be read is not: `readError` gets the errno of the read then, 0
// otherwise.
bool isReplaceable(const QString &target, const QStringList &ownNames, int *readError = nullptr);

// The reason a replacement gives where a rename in its target's folder
// loses what a folder holds (FAT through fusefat).
QString renameLosesContentsText();

// Whether `name` (in the target's folder) is one that a replacement of
// `target` stages in or sets the old item aside under.
bool isStagingName(const QString &target, const QString &name);
bool isSetAsideName(const QString &target, const QString &name);

} // namespace files
