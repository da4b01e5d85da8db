#pragma once

#include <QString>

// Replacing a folder (a document package) so that a failure or a killed
// process never costs what was at the target: at every moment the target
// holds the old item or the new one, whole.
namespace files {

// Puts the folder `staged` in the place of `target`. The staged folder
// first goes beside the target (a rename, or a copy when it lies on another
// file system), so that the swap is a rename on the target's own file
// system: one atomic exchange where the file system offers it, else the
// old item set aside, the new one moved in and the old one removed. Each
// replacement is noted in `journalFolder` until it is done, so that one
// cut short is finished by recoverReplacements. On failure the target is as
// it was, nothing is left beside it, and `error` holds the system's reason.
// `staged` is gone afterwards, either way.
bool replaceFolder(const QString &staged, const QString &target, const QString &journalFolder,
                   QString *error = nullptr);

// Finishes replacements cut short (a crash, a kill, a power cut): an old
// item set aside while its target is missing is put back; the leftovers
// beside a target are removed. For every target noted in `journalFolder`,
// and for `target` when one is given.
void recoverReplacements(const QString &journalFolder, const QString &target = QString());

// The hidden names beside a target that a replacement uses.
QString stagedBesidePath(const QString &target);
QString setAsidePath(const QString &target);

// For tests: behave as a file system that cannot exchange two names.
void setExchangeDisabled(bool disabled);

} // namespace files
