/*
 * Counts the entries and bytes of a copy into the shared progress. The constructor counts the
 * named sources and queues the folders among them; run() takes folders from the back of that list,
 * adds what each holds and queues its subfolders. The totals become final only when the list is
 * empty, so a stopped run leaves them open.
 */
#include "shell/totals_scan.h"

#include <fcntl.h>

#include "shell/folder_listing.h"

namespace devcollect::shell {

TotalsScan::TotalsScan(const std::vector<paths::NamedEntry>& sources, CopyProgress& progress) : progress_(progress) {
  for (const auto& source : sources) {
    struct stat st {};
    if (fstatat(source.folder.get(), source.name.c_str(), &st, 0) == 0) {
      if (S_ISDIR(st.st_mode)) {
        // A duplicate, so the queued folder stays reachable however long `sources` keeps its own
        // descriptor.
        auto parent = std::make_shared<const Fd>(fcntl(source.folder.get(), F_DUPFD_CLOEXEC, 0));
        folders_.push_back(PendingFolder{std::move(parent), source.name, source.linuxPath, true});
      } else {
        progress_.bytesTotal.fetch_add(static_cast<std::uint64_t>(st.st_size), std::memory_order_relaxed);
      }
    }
    progress_.itemsTotal.fetch_add(1, std::memory_order_relaxed);
  }
  if (folders_.empty()) progress_.totalsFinal.store(true, std::memory_order_release);
}

void TotalsScan::run(const ScanBounds& bounds, const std::atomic<bool>& stop, const CopyHooks& hooks) {
  while (!folders_.empty()) {
    if (stop.load(std::memory_order_relaxed)) return;
    PendingFolder next = std::move(folders_.back());
    folders_.pop_back();
    if (hooks.beforeScanFolder) hooks.beforeScanFolder(next.path);
    // A named source may be a link to a folder; below it, one swapped for a link fails to open and
    // is passed over.
    const int noFollow = next.follow ? 0 : O_NOFOLLOW;
    auto fd = std::make_shared<const Fd>(
        openat(next.parent->get(), next.name.c_str(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC));
    // The parent's descriptor closes once its last queued subfolder has let go of it.
    next.parent.reset();
    struct stat st {};
    if (!fd->valid() || fstat(fd->get(), &st) != 0) continue;
    const FolderId id = FolderId::of(st);
    // What the copy itself writes is not counted; the folder's own entry already was, with its
    // parent.
    if (id == bounds.destination || bounds.created.contains(id)) continue;
    std::uint64_t items = 0, bytes = 0;
    paths::FolderReader reader(fd->get());
    (void)reader.each([&](const paths::FolderEntry& entry) {
      ++items;
      // Sizes need the status; folders are known from the listing alone.
      struct stat entryStatus {};
      const bool needStatus = entry.type == DT_REG || entry.type == DT_UNKNOWN;
      const unsigned char type = entryType(fd->get(), entry, needStatus ? &entryStatus : nullptr);
      if (type == DT_REG) bytes += static_cast<std::uint64_t>(entryStatus.st_size);
      if (type == DT_DIR) {
        folders_.push_back(PendingFolder{fd, std::string(entry.view()),
                                         hooks.beforeScanFolder ? childPath(next.path, entry.view()) : std::string(),
                                         false});
      }
    });
    progress_.itemsTotal.fetch_add(items, std::memory_order_relaxed);
    progress_.bytesTotal.fetch_add(bytes, std::memory_order_relaxed);
  }
  progress_.totalsFinal.store(true, std::memory_order_release);
}

}  // namespace devcollect::shell
