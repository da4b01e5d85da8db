#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// File-system services: standard folders and file operations that never
// silently destroy what is already at a target.
namespace files {

// ~/.local/share (the per-user data folder), written out in full.
QString applicationSupportFolder();
// The user's Documents folder.
QString documentsFolder();

// Whether anything (file, folder, link) exists at the path. An empty path is no.
bool exists(const QString &path);
bool isDirectory(const QString &path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool createFolder(const QString &path);
// Removes a file, or a folder with everything in it. Refuses an empty path or
// "/" (QDir("") would be the current folder).
bool removeItem(const QString &path);

// Moves an item without replacing anything at the destination; works across
// file systems by copying then removing the source. On failure `error`
// holds a readable reason.
bool moveItem(const QString &source, const QString &destination, QString *error = nullptr);
// Copies a file or a whole folder to a destination that must not exist.
bool copyItem(const QString &source, const QString &destination, QString *error = nullptr);

// Writes the whole file or nothing (QSaveFile).
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Reads a regular file of at most `maxBytes`; refuses FIFOs, devices, sockets
// and anything that cannot be opened without blocking.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error = nullptr);

// A seam for tests that make the file system fail or the process die at a
// chosen moment. Each guarded operation reports its step first; a step that
// answers an errno fails with it.
enum class Step {
    WriteFile,  // a file about to be written (path: the file)
    CopyFile,   // a file about to be copied (path: the destination)
    MoveBeside, // a staged folder about to go beside its target
    Exchange,   // staged and old about to swap places in one rename
    SetAside,   // the old item about to be set aside
    MoveIn,     // the new item about to take the target's name
    RemoveOld,  // the old item about to be removed
};
struct FaultInjection {
    // Bytes that writes may still use; a write past them stops there with
    // ENOSPC. Negative: no limit.
    qint64 spaceLeft = -1;
    // Called at each step; a non-zero answer is the errno the step fails with.
    std::function<int(Step, const QString &path)> atStep;
};
// Null removes it. The caller keeps ownership.
void setFaultInjection(FaultInjection *faults);
// The errno for a step (0: go on), asked of the installed seam.
int injectedFault(Step step, const QString &path);

// The text of an errno, as the system gives it.
QString errnoText(int err);

} // namespace files
