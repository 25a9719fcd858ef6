/*
 * Replaces entries in the table behind shell::fileIo() with functions that fail with the errno set
 * in `played`, or hand the call to shell::systemFileIo() where that errno is 0.
 */
#include "played_drive.h"

#include <cerrno>

namespace devcollect::testing {
namespace {

DriveKind played{};  // the seam's functions cannot capture

int refuseUnnamed(int, mode_t) {
  // What open answers for O_TMPFILE on a file system without it.
  errno = EOPNOTSUPP;
  return -1;
}

int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  if (played.renameNoReplaceError != 0) {
    errno = played.renameNoReplaceError;
    return -1;
  }
  // Not through shell::fileIo(): its entry is this function while a drive is played, so the call
  // would recurse without end.
  return shell::systemFileIo().renameNoReplace(fromDir, from, toDir, to);
}

int linkName(int fromDir, const char* from, int toDir, const char* to) {
  if (played.linkError != 0) {
    errno = played.linkError;
    return -1;
  }
  return shell::systemFileIo().linkName(fromDir, from, toDir, to);
}

int changeMode(int fd, mode_t mode) {
  if (played.chmodError != 0) {
    errno = played.chmodError;
    return -1;
  }
  return shell::systemFileIo().changeMode(fd, mode);
}

}  // namespace

Tree asKeptOn(const DriveKind& kind, Tree tree) {
  if (kind.chmodError != 0) {
    for (auto& [path, entry] : tree) entry.mode = 0;
  }
  return tree;
}

// saved_ copies the table before any entry changes, so the destructor can put all of it back.
PlayedDrive::PlayedDrive(const DriveKind& kind) : saved_(shell::fileIo()) {
  played = kind;
  shell::FileIo& io = shell::fileIo();
  if (!kind.unnamedFiles) io.openUnnamed = refuseUnnamed;
  io.renameNoReplace = renameNoReplace;
  io.linkName = linkName;
  io.changeMode = changeMode;
}

PlayedDrive::~PlayedDrive() { shell::fileIo() = saved_; }

}  // namespace devcollect::testing
