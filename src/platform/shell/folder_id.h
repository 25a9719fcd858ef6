#pragma once
// A folder known by its device and inode numbers, which no path, link or bind
// mount can disguise.

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace devcollect::shell {

struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  [[nodiscard]] static FolderId of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const noexcept {
    return std::hash<ino_t>{}(id.inode) ^ (std::hash<dev_t>{}(id.device) * 0x9E3779B97F4A7C15ull);
  }
};

// The folders that one copy has made, shared by its threads.
class FolderSet {
 public:
  void insert(const FolderId& id) {
    std::lock_guard lock(mutex_);
    ids_.insert(id);
  }
  void erase(const FolderId& id) {
    std::lock_guard lock(mutex_);
    ids_.erase(id);
  }
  [[nodiscard]] bool contains(const FolderId& id) const {
    std::lock_guard lock(mutex_);
    return ids_.contains(id);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<FolderId, FolderIdHash> ids_;
};

}  // namespace devcollect::shell
