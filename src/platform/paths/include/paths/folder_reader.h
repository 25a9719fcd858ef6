#pragma once
// The entries of an open folder, read in large batches (getdents64), as the
// path layer and the copy read every folder. "." and ".." are left out.

#include <dirent.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>

namespace devcollect::paths {

struct FolderEntry {
  const char* name;    // ends in NUL, for the calls relative to the folder
  std::size_t length;  // of the name
  unsigned char type;  // DT_DIR, DT_REG, DT_LNK, ...; DT_UNKNOWN where the listing does not tell
  [[nodiscard]] std::string_view view() const { return {name, length}; }
};

class FolderReader {
 public:
  // Reads the open folder `dir` from its offset on; `dir` stays the caller's.
  explicit FolderReader(int dir) : dir_(dir) {}

  // Reads the next batch of entries and calls `visit(entry)` for each; an
  // entry's name lives until the next batch is read. Returns more than 0 for
  // a batch, 0 at the end, and -1 with errno set when the folder cannot be read.
  template <typename Visit>
  ssize_t nextBatch(Visit visit) {
    const ssize_t n = getdents64(dir_, buffer_.data(), buffer_.size());
    for (ssize_t offset = 0; offset < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") visit(FolderEntry{entry->d_name, name.size(), entry->d_type});
    }
    return n;
  }

  // Calls `visit(entry)` for every entry to the end; 0, or the errno value
  // of a failed read (the entries before it have been visited).
  template <typename Visit>
  int each(Visit visit) {
    for (;;) {
      const ssize_t n = nextBatch(visit);
      if (n == 0) return 0;
      if (n < 0) return errno;
    }
  }

 private:
  int dir_;
  alignas(dirent64) std::array<char, 65536> buffer_;  // many entries per call
};

}  // namespace devcollect::paths
