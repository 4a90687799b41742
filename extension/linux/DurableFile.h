// Writes that survive a crash or a power cut: each checks every step, syncs
// the file and, after a create or a rename, the folder that names it. A
// failed write leaves the previous version whole. Errors come back as text
// (empty on success) for the caller to log and count.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <optional>
#include <sys/types.h>

namespace platform::DurableFile {

struct Owner {
  uid_t uid = 0;
  gid_t gid = 0;
};

// A new version written beside the file, synced, given the mode (and owner)
// and renamed over it; then the folder is synced. A symlink at the path is
// replaced, never followed.
QString replace(const QString &path, const QByteArray &bytes, mode_t mode, std::optional<Owner> owner = {});
// The same with the file's bytes given in pieces, written one after another
// (a large file is not first copied into one buffer).
QString replace(const QString &path, std::initializer_list<QByteArrayView> pieces, mode_t mode,
                std::optional<Owner> owner = {});
// A symlink at the path pointing at `target`, put there by a rename.
QString replaceWithSymlink(const QString &path, const QByteArray &target);
// The same with the bytes of an open file (from its start), copied in the kernel.
QString replaceCopying(const QString &path, int source, mode_t mode);
// Appends the bytes and syncs them; a new file gets the mode and its folder is synced.
QString append(const QString &path, const QByteArray &bytes, mode_t mode);
QString syncDirectory(const QString &directory);
// Removes the new versions a crash left beside their files in the folder and
// its subfolders (written, never renamed over the file). Only for a folder
// no other process of ours writes in at the time. Returns how many went.
int removeLeftBehind(const QString &directory);

}  // namespace platform::DurableFile
