#pragma once
// The walk of one copy, shared by the threads of CopyEngine::copy: the
// calling thread hands out the sources and then works beside the workers,
// who start only as work comes that it cannot take itself.
//
// Everything after the start goes through open directory descriptors: each
// source folder is opened relative to its parent with O_NOFOLLOW, each new
// folder is made with mkdirat, opened again with O_NOFOLLOW and taken only
// when it is still the folder made (same device and inode, owned by us);
// files, links, modes and times are set relative to those descriptors. No
// full path is looked up twice, so an entry swapped for a link meanwhile
// cannot steer the copy, and trees deeper than PATH_MAX copy whole.
//
// A folder whose device and inode are those of the destination or of a
// folder this copy made is never entered (a bind mount inside a source): it
// is an item error. Folders are made with owner-only access and get their
// final mode and time when everything under them is done; a folder that
// cannot be copied at all is removed again. While a question about an entry
// is up, no worker starts another entry.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "paths/file_descriptor.h"
#include "shell/copy_engine.h"
#include "shell/first_error.h"
#include "shell/folder_id.h"
#include "shell/space_gate.h"
#include "shell/work_queue.h"
#include "shell/worker_pool.h"

namespace devcollect::shell {

class TreeCopy {
 public:
  TreeCopy(const CopyOptions& options, CopyProgress& progress, std::atomic<bool>& cancel, CopyDelegate& delegate,
           FirstError& errors, unsigned workers);
  ~TreeCopy();
  TreeCopy(const TreeCopy&) = delete;
  TreeCopy& operator=(const TreeCopy&) = delete;

  // On the calling thread, first: opens the folder `destination` (its Linux
  // path `path`, for messages), asking the delegate when it cannot. False
  // when the copy ends there: cancelled, or skipped (then all `sourceCount`
  // sources count as skipped).
  [[nodiscard]] bool openDestination(int destination, const std::string& path, std::size_t sourceCount);
  // The destination's identity, once opened.
  [[nodiscard]] FolderId destination() const { return destinationId_; }

  // On the calling thread, next: copies each source that is a file and hands
  // each folder out. Names in the destination that differ from a source's
  // only in case count as taken. Returns once all are handed out; then call
  // finishSources(). Throws what the hooks or the delegate throw.
  void copySources(const std::vector<paths::NamedEntry>& sources);
  // No more sources: the workers end once everything is done.
  void finishSources();

  // Before copySources: `found` is called once, on the thread of the copy
  // that first lists an entry in a folder, before that entry is copied. What
  // it throws ends the copy as the hooks' errors do.
  void onFirstEntry(std::function<void()> found) { firstEntry_ = std::move(found); }

  // On the calling thread, last (and on each worker): takes work until
  // everything is done. The calling thread is one of the `workers`; the
  // others are started as work comes that would wait, as many as the
  // system gives. An exception in a piece of work is kept in `errors` and
  // cancels the copy; the thread goes on taking work (which then only ends)
  // so that the queue empties.
  void work();

  // Waits until every worker started has ended.
  void joinWorkers();

  // In a catch block on any thread of the copy: keeps the exception being
  // handled (the first one wins) and stops every thread of the copy, the
  // policy of copy_engine.h.
  void fail() noexcept;

  [[nodiscard]] std::uint64_t skipped() const { return skipped_.load(); }
  // The folders made so far; the scan stays out of them too.
  [[nodiscard]] const FolderSet& createdFolders() const { return created_; }

 private:
  // What became of an entry once every question about it was answered
  // (EntryResult says how one attempt went; Decision is the user's answer;
  // CopyOutcome sums up the whole copy).
  enum class EntryFate { Done, Skipped, Cancelled };

  // Where an entry stands, as the user knows it: `name` in a folder of the
  // copy, or in the folder that `path` names (no name: the folder itself).
  // Made into a path only for a message, the progress or a hook, so that a
  // deep tree keeps a name per folder rather than a path per folder, which
  // would grow with the square of its depth.
  struct Place {
    const FolderNode* folder = nullptr;
    std::string_view path;  // when there is no folder
    std::string_view name;
  };
  [[nodiscard]] std::string pathOf(const FolderNode& folder, Side side) const;
  [[nodiscard]] std::string pathOf(const Place& place, Side side) const;

  template <typename Attempt>
  EntryFate withRetries(const Place& source, const Place& target, Attempt attempt);
  [[nodiscard]] Decision ask(const ItemError& error);
  // While a question is up the copy waits for its answer, as the shell's
  // does: the other workers start no further entry (what they are copying
  // runs to its end), so nothing more is copied behind the question.
  void waitWhileAsking();
  [[nodiscard]] std::string display(const std::string& linuxPath) const;
  void noteCurrent(const std::string& srcPath);

  [[nodiscard]] std::shared_ptr<FolderNode> copySource(const paths::NamedEntry& source, ExistingNames& existing);
  void hand(Task task);
  void perform(Task& task);
  void listFolder(const std::shared_ptr<FolderNode>& node);
  void noteFirstEntry();
  [[nodiscard]] EntryFate openFolder(FolderNode& node);
  void abandonFolder(FolderNode& node);
  void addFolder(const std::shared_ptr<FolderNode>& parent, std::string_view name);
  void copyShared(const std::shared_ptr<FolderNode>& node, std::vector<ListedEntry> entries);
  void copyEntries(const FolderNode& node, const std::vector<ListedEntry>& entries);
  void finishPart(std::shared_ptr<FolderNode> node);
  [[nodiscard]] int sourceParent(const FolderNode& node) const;
  [[nodiscard]] int targetParent(const FolderNode& node) const;

  const CopyOptions& options_;
  CopyProgress& progress_;
  std::atomic<bool>& cancel_;
  CopyDelegate& delegate_;
  FirstError& errors_;
  TargetDrive target_;
  EntryContext context_;
  const unsigned workers_;
  WorkQueue queue_;
  Fd destination_;
  std::string destinationPath_;
  FolderId destinationId_;
  FolderSet created_;
  std::mutex questionMutex_;              // held by the question that is up
  std::atomic<bool> asking_{false};       // a question is up
  std::atomic<bool> skipTheRest_{false};  // the user chose Skip for every entry from then on
  SpaceGate spaceGate_;                   // file copies that ran out of space beside others are tried again alone
  std::atomic<std::uint64_t> skipped_{0};
  std::function<void()> firstEntry_;
  std::atomic<bool> entryFound_{false};
  WorkerPool pool_;  // the workers beside the calling thread; last: they end before anything they use
};

}  // namespace devcollect::shell
