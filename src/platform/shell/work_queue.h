#pragma once
// The copy's work, shared out to its worker threads: folders to list, and
// batches of entries of a listed folder.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devcollect::shell {

struct FolderNode;  // a folder of the copy (tree_copy.cpp)

// An entry of a listed folder, to be copied by whoever takes its batch.
struct ListedEntry {
  std::string name;
  unsigned char type = 0;  // DT_REG, DT_LNK, or DT_UNKNOWN for anything else
};

// A folder to list, or a batch of entries of a listed folder to copy.
struct Task {
  enum class Kind { ListFolder, CopyEntries };
  Kind kind = Kind::ListFolder;
  std::shared_ptr<FolderNode> folder;
  std::vector<ListedEntry> entries;  // for CopyEntries

  [[nodiscard]] static Task list(std::shared_ptr<FolderNode> folder) {
    return {Kind::ListFolder, std::move(folder), {}};
  }
  [[nodiscard]] static Task copy(std::shared_ptr<FolderNode> folder, std::vector<ListedEntry> entries) {
    return {Kind::CopyEntries, std::move(folder), std::move(entries)};
  }
  [[nodiscard]] bool isBatch() const { return kind == Kind::CopyEntries; }
};

class WorkQueue {
 public:
  // Adds a task; true when no waiting worker is free to take it.
  [[nodiscard]] bool push(Task task);

  // The next task, newest first; waits while there is none. Nothing once the
  // queue is closed and every task taken is done. Each task taken must be
  // followed by taskDone().
  [[nodiscard]] std::optional<Task> pop();
  void taskDone();

  // No more tasks come from outside the workers.
  void close();

  [[nodiscard]] std::size_t waitingBatches();
  // The workers waiting with no task to take.
  [[nodiscard]] std::size_t idleWorkers();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Task> tasks_;
  std::size_t batches_ = 0;
  std::size_t idle_ = 0;
  int running_ = 0;
  bool closed_ = false;
};

}  // namespace devcollect::shell
