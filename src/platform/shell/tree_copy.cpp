#include "shell/tree_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "paths/shown_text.h"
#include "shell/collision_names.h"
#include "shell/file_systems.h"
#include "shell/folder_listing.h"

namespace devcollect::shell {
namespace {

// Entries handed to another worker at a time; small enough to share a large
// folder out, large enough that handing out costs nothing.
constexpr std::size_t kBatchEntries = 1000;

// `path` with its last component replaced by `name`.
std::string siblingPath(const std::string& path, std::string_view name) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(name) : childPath(path.substr(0, slash + 1), name);
}

}  // namespace

// What only a source that the caller named has.
struct NamedSource {
  Fd folder;         // the folder it stands in
  std::string path;  // its Linux path, for messages and hooks
};

// A folder of the copy: alive until everything under it is done, when it gets
// its source's mode and time.
struct FolderNode {
  std::shared_ptr<FolderNode> parent;               // null for a source the caller named
  std::unique_ptr<NamedSource> named;               // only for such a source, which is followed when it is a link
  std::string srcName;                              // in the parent's source folder
  std::string dstName;                              // the folder made for it in the parent's copy
  FolderId made;                                    // that folder as it stood right after it was made
  bool replaced = false;                            // it was swapped for another entry: not ours to remove
  Fd src, dst;                                      // open from its listing until everything under it is done
  std::atomic<int> pending{1};                      // the listing, its handed-out batches, its sub-folders
  EmptySize emptySize = EmptySize::MayHideContent;  // of its source's file system
  bool haveMetadata = false;
  mode_t mode = 0;
  timespec mtime{};

  [[nodiscard]] SourceLink link() const { return named ? SourceLink::Follow : SourceLink::Copy; }
};

TreeCopy::TreeCopy(const CopyOptions& options, CopyProgress& progress, std::atomic<bool>& cancel,
                   CopyDelegate& delegate, FirstError& errors, unsigned workers)
    : options_(options),
      progress_(progress),
      cancel_(cancel),
      delegate_(delegate),
      errors_(errors),
      context_{target_, progress_, cancel_, options_.hooks, currentUmask(), geteuid()},
      workers_(workers),
      pool_(workers > 0 ? workers - 1 : 0, [this] {
        try {
          work();
        } catch (...) {
          fail();
        }
      }) {}

void TreeCopy::fail() noexcept {
  errors_.capture();
  cancel_ = true;
}

TreeCopy::~TreeCopy() = default;

std::string TreeCopy::display(const std::string& linuxPath) const {
  return options_.displayPath ? options_.displayPath(linuxPath) : linuxPath;
}

Decision TreeCopy::ask(const ItemError& error) {
  if (skipTheRest_.load(std::memory_order_relaxed)) return Decision::Skip;
  std::lock_guard lock(questionMutex_);
  if (cancel_.load()) return Decision::Cancel;
  if (skipTheRest_.load()) return Decision::Skip;  // answered while this one waited
  // Set while the question holds the lock: the others wait on the lock.
  asking_ = true;
  ItemAnswer answer = Decision::Cancel;
  try {
    answer = delegate_.itemFailed(error);
  } catch (...) {
    asking_ = false;
    throw;
  }
  // A drive that is gone (a stick pulled, a driver ended) fails every entry
  // that is left: one question is enough. A FUSE driver that ends answers
  // the requests it holds with ECONNABORTED, and the later ones with ENOTCONN.
  const int code = error.code.value();
  const bool driveGone = code == ENOTCONN || code == ENOMEDIUM || code == ECONNABORTED;
  if (answer.decision == Decision::Skip && (answer.forTheRest || driveGone)) skipTheRest_ = true;
  if (answer.decision == Decision::Cancel) cancel_ = true;
  asking_ = false;
  return answer.decision;
}

void TreeCopy::waitWhileAsking() {
  if (asking_.load()) {
    const std::lock_guard answered(questionMutex_);  // free once the question has its answer
  }
}

std::string TreeCopy::pathOf(const FolderNode& folder, Side side) const {
  std::vector<const FolderNode*> below;  // from `folder` up to the source the caller named
  const FolderNode* top = &folder;
  for (; top->parent; top = top->parent.get()) below.push_back(top);
  std::string path = side == Side::Source ? top->named->path : childPath(destinationPath_, top->dstName);
  for (auto node = below.rbegin(); node != below.rend(); ++node) {
    if (path.empty() || path.back() != '/') path += '/';
    path += side == Side::Source ? (*node)->srcName : (*node)->dstName;
  }
  return path;
}

std::string TreeCopy::pathOf(const Place& place, Side side) const {
  std::string folder = place.folder != nullptr ? pathOf(*place.folder, side) : std::string(place.path);
  return place.name.empty() ? folder : childPath(folder, place.name);
}

// Runs `attempt` until it succeeds or the user skips it or cancels.
template <typename Attempt>
TreeCopy::EntryFate TreeCopy::withRetries(const Place& source, const Place& target, Attempt attempt) {
  for (;;) {
    if (cancel_.load(std::memory_order_relaxed)) return EntryFate::Cancelled;
    const EntryResult result = attempt();
    if (result.status == EntryResult::Status::Done) return EntryFate::Done;
    if (result.status == EntryResult::Status::Cancelled) return EntryFate::Cancelled;
    std::string path = pathOf(result.side == Side::Source ? source : target, result.side);
    if (result.side == Side::Target && !result.triedName.empty()) path = siblingPath(path, result.triedName);
    ErrorDetail detail = result.detail;
    // The Linux name, which may hold a backslash that the Windows form would split.
    detail.name = paths::shownText(path.substr(path.find_last_of('/') + 1));
    switch (ask(ItemError{result.step, display(path), result.code, std::move(detail)})) {
      case Decision::TryAgain:
        continue;
      case Decision::Skip:
        skipped_.fetch_add(1);
        return EntryFate::Skipped;
      case Decision::Cancel:
        return EntryFate::Cancelled;
    }
  }
}

void TreeCopy::noteCurrent(const std::string& srcPath) {
  if (progress_.wantsCurrent()) progress_.setCurrent(display(srcPath));
}

bool TreeCopy::openDestination(int destination, const std::string& path, std::size_t sourceCount) {
  destinationPath_ = path;
  const Place place{nullptr, destinationPath_, {}};
  const EntryFate opened = withRetries(place, place, [&] {
    destination_.reset(openat(destination, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!destination_.valid() || fstat(destination_.get(), &st) != 0) {
      return EntryResult::failed(ItemStep::CreateTarget, errno, Side::Target);
    }
    destinationId_ = FolderId::of(st);
    return EntryResult::done();
  });
  if (opened == EntryFate::Done) target_.learn(destination_.get());
  if (opened == EntryFate::Skipped && sourceCount > 1) skipped_.fetch_add(sourceCount - 1);
  return opened == EntryFate::Done;
}

void TreeCopy::copySources(const std::vector<paths::NamedEntry>& sources) {
  ExistingNames existing = ExistingNames::of(destination_.get());
  // A folder handed out waits for this thread, which takes work once the
  // sources are out, unless another source comes first: a copy of one folder
  // starts no thread before the folder shows work for it.
  bool folderWaits = false;
  for (const auto& source : sources) {
    if (cancel_.load()) break;
    if (folderWaits) pool_.grow();
    folderWaits = false;
    if (auto folder = copySource(source, existing)) folderWaits = queue_.push(Task::list(std::move(folder)));
  }
}

std::shared_ptr<FolderNode> TreeCopy::copySource(const paths::NamedEntry& source, ExistingNames& existing) {
  const std::string& name = source.name;
  const int parent = source.folder.get();  // where the path layer found it
  std::shared_ptr<FolderNode> folder;
  const EntryFate outcome =
      withRetries({nullptr, source.linuxPath, {}}, {nullptr, destinationPath_, name}, [&]() -> EntryResult {
        if (options_.hooks.beforeEntry) options_.hooks.beforeEntry(source.linuxPath);
        const TargetEntry target{destination_.get(), name, &existing};
        std::string created;
        struct stat st {};
        EntryResult result;
        if (fstatat(parent, name.c_str(), &st, 0) != 0) {
          const int error = errno;
          struct stat link {};
          if (error != ENOENT || fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
              !S_ISLNK(link.st_mode)) {
            return EntryResult::failed(ItemStep::OpenSource, error, Side::Source);
          }
          result = copyLinkEntry(SourceEntry{parent, name.c_str()}, target, target_, &created);  // leads nowhere
        } else if (S_ISDIR(st.st_mode)) {
          MadeFolder made;
          result = makeFolder(target, target_, made);
          if (result.isDone()) {
            created_.insert(made.id);
            created = made.name;
            folder = std::make_shared<FolderNode>();
            folder->named =
                std::make_unique<NamedSource>(NamedSource{Fd(fcntl(parent, F_DUPFD_CLOEXEC, 0)), source.linuxPath});
            folder->srcName = name;
            folder->dstName = made.name;
            folder->made = made.id;
          }
        } else if (S_ISREG(st.st_mode)) {
          const SourceEntry file{parent, name.c_str(), SourceLink::Follow, EmptySize::MayHideContent, source.linuxPath};
          result = copyFileEntrySharingSpace(spaceGate_, file, target, context_, &created);
        } else {
          return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, Side::Source);
        }
        if (result.isDone()) existing.add(created);
        return result;
      });
  if (!folder && outcome == EntryFate::Done) progress_.itemsDone.fetch_add(1, std::memory_order_relaxed);
  return folder;
}

void TreeCopy::finishSources() { queue_.close(); }

void TreeCopy::joinWorkers() { pool_.join(); }

void TreeCopy::hand(Task task) {
  if (queue_.push(std::move(task))) pool_.grow();
}

void TreeCopy::work() {
  while (auto task = queue_.pop()) {
    try {
      perform(*task);
    } catch (...) {
      fail();  // and go on taking work, which then only ends
    }
    task.reset();  // closes the folders before the queue can end
    queue_.taskDone();
  }
}

void TreeCopy::perform(Task& task) {
  switch (task.kind) {
    case Task::Kind::ListFolder:
      listFolder(task.folder);
      break;
    case Task::Kind::CopyEntries:
      copyEntries(*task.folder, task.entries);
      finishPart(task.folder);
      break;
  }
}

int TreeCopy::sourceParent(const FolderNode& node) const {
  return node.parent ? node.parent->src.get() : node.named->folder.get();
}

int TreeCopy::targetParent(const FolderNode& node) const {
  return node.parent ? node.parent->dst.get() : destination_.get();
}

TreeCopy::EntryFate TreeCopy::openFolder(FolderNode& node) {
  const Place place{&node, {}, {}};
  return withRetries(place, place, [&]() -> EntryResult {
    if (!node.src.valid()) {
      const int noFollow = node.link() == SourceLink::Follow ? 0 : O_NOFOLLOW;
      Fd src(openat(sourceParent(node), node.srcName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
      struct stat st {};
      if (!src.valid() || fstat(src.get(), &st) != 0) {
        const int error = errno;
        // A folder that the listing showed and that is a link now was swapped
        // (ELOOP, or ENOTDIR where O_DIRECTORY is looked at first); one that
        // is neither a folder nor a link now, for a file or the like.
        ErrorDetail detail;
        struct stat now {};
        if ((error == ELOOP || error == ENOTDIR) &&
            fstatat(sourceParent(node), node.srcName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
          if (S_ISLNK(now.st_mode)) {
            if (node.link() == SourceLink::Copy) detail.cause = ItemCause::BecameLink;
          } else if (error == ENOTDIR && !S_ISDIR(now.st_mode)) {
            detail.cause = ItemCause::BecameOther;
          }
        }
        return EntryResult::failed(ItemStep::ListFolder, error, Side::Source, {}, std::move(detail));
      }
      const FolderId id = FolderId::of(st);
      if (id == destinationId_ || created_.contains(id)) {
        return EntryResult::failed(ItemStep::IntoDestination, ELOOP, Side::Source);
      }
      node.emptySize = sizesAreLengths(src.get()) ? EmptySize::IsEmpty : EmptySize::MayHideContent;
      node.src = std::move(src);
      node.haveMetadata = true;
      node.mode = st.st_mode & 0777 & ~context_.umask;
      node.mtime = st.st_mtim;
    }
    Fd dst(openat(targetParent(node), node.dstName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!dst.valid() || fstat(dst.get(), &st) != 0) {
      const int error = errno;
      // A link or a file where the folder was: someone swapped it.
      node.replaced = error == ELOOP || error == ENOTDIR;
      return EntryResult::failed(node.replaced ? ItemStep::TargetReplaced : ItemStep::CreateTarget, error,
                                 Side::Target);
    }
    if (FolderId::of(st) != node.made || st.st_uid != context_.user) {
      node.replaced = true;
      return EntryResult::failed(ItemStep::TargetReplaced, ESTALE, Side::Target);
    }
    node.replaced = false;
    node.dst = std::move(dst);
    return EntryResult::done();
  });
}

void TreeCopy::abandonFolder(FolderNode& node) {
  node.src.reset();
  node.haveMetadata = false;
  if (node.replaced) return;
  // Nothing of it was copied: leave no empty stand-in behind.
  if (unlinkat(targetParent(node), node.dstName.c_str(), AT_REMOVEDIR) == 0) created_.erase(node.made);
}

void TreeCopy::listFolder(const std::shared_ptr<FolderNode>& node) {
  if (openFolder(*node) != EntryFate::Done) {
    abandonFolder(*node);
    finishPart(node);
    return;
  }
  std::vector<ListedEntry> batch;
  paths::FolderReader reader(node->src.get());
  const Place place{node.get(), {}, {}};
  for (;;) {
    waitWhileAsking();
    if (cancel_.load(std::memory_order_relaxed)) break;
    ssize_t n = 0;
    const EntryFate listed = withRetries(place, place, [&] {
      n = reader.nextBatch([&](const paths::FolderEntry& entry) {
        if (!entryFound_.load(std::memory_order_relaxed)) noteFirstEntry();
        const unsigned char type = entryType(node->src.get(), entry);
        if (type == DT_DIR) {
          addFolder(node, entry.view());
          return;
        }
        batch.push_back(ListedEntry{std::string(entry.view()), type});
        if (batch.size() >= kBatchEntries) {
          // Hand the batch out while others may be idle; copy it here when
          // enough wait already, so memory stays flat on huge folders.
          if (queue_.waitingBatches() < 2 * workers_) {
            node->pending.fetch_add(1);
            hand(Task::copy(node, std::move(batch)));
          } else {
            copyEntries(*node, batch);
          }
          batch.clear();
        }
      });
      return n >= 0 ? EntryResult::done() : EntryResult::failed(ItemStep::ListFolder, errno, Side::Source);
    });
    if (listed != EntryFate::Done || n == 0) break;
  }
  copyShared(node, std::move(batch));
  finishPart(node);
}

void TreeCopy::noteFirstEntry() {
  if (!entryFound_.exchange(true) && firstEntry_) firstEntry_();
}

void TreeCopy::copyShared(const std::shared_ptr<FolderNode>& node, std::vector<ListedEntry> entries) {
  // Shared with the workers that are free or not yet started, so that a
  // folder of a few large files is copied in parallel too; this worker
  // copies the first part.
  const std::size_t parts = std::min(entries.size(), 1 + queue_.idleWorkers() + pool_.unstarted());
  const std::size_t first = parts == 0 ? 0 : (entries.size() + parts - 1) / parts;
  for (std::size_t start = first; start < entries.size();) {
    const std::size_t size = std::min(first, entries.size() - start);
    const auto from = entries.begin() + static_cast<std::ptrdiff_t>(start);
    std::vector<ListedEntry> part(std::make_move_iterator(from),
                                  std::make_move_iterator(from + static_cast<std::ptrdiff_t>(size)));
    node->pending.fetch_add(1);
    hand(Task::copy(node, std::move(part)));
    start += size;
  }
  entries.resize(first);
  copyEntries(*node, entries);
}

void TreeCopy::addFolder(const std::shared_ptr<FolderNode>& parent, std::string_view name) {
  // Making a folder starts an entry as copying a file does.
  waitWhileAsking();
  if (cancel_.load(std::memory_order_relaxed)) return;
  const Place place{parent.get(), {}, name};
  if (options_.hooks.beforeEntry) options_.hooks.beforeEntry(pathOf(place, Side::Source));
  MadeFolder made;
  const EntryFate outcome = withRetries(place, place, [&] {
    return makeFolder(TargetEntry{parent->dst.get(), name, nullptr, TargetFolder::MadeByCopy}, target_, made);
  });
  if (outcome != EntryFate::Done) return;
  created_.insert(made.id);
  auto child = std::make_shared<FolderNode>();
  child->parent = parent;
  child->srcName = name;
  child->dstName = made.name;
  child->made = made.id;
  parent->pending.fetch_add(1);
  hand(Task::list(std::move(child)));
}

void TreeCopy::copyEntries(const FolderNode& node, const std::vector<ListedEntry>& entries) {
  const bool wantPaths = options_.hooks.watchEntries();
  bool emptyBefore = false;
  for (const ListedEntry& entry : entries) {
    waitWhileAsking();
    if (cancel_.load(std::memory_order_relaxed)) return;
    const Place place{&node, {}, entry.name};
    const std::string srcPath = wantPaths || progress_.wantsCurrent() ? pathOf(place, Side::Source) : "";
    if (options_.hooks.beforeEntry) options_.hooks.beforeEntry(srcPath);
    if (!srcPath.empty()) noteCurrent(srcPath);
    const SourceEntry source{node.src.get(), entry.name.c_str(), SourceLink::Copy, node.emptySize,
                             srcPath,        emptyBefore};
    const TargetEntry target{node.dst.get(), entry.name, nullptr, TargetFolder::MadeByCopy};
    const EntryFate outcome = withRetries(place, place, [&]() -> EntryResult {
      unsigned char type = entry.type;
      if (type != DT_REG && type != DT_LNK) {
        // A device, FIFO or socket; look again, as Try Again may follow a change.
        struct stat st {};
        if (fstatat(source.dir, source.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          return EntryResult::failed(ItemStep::OpenSource, errno, Side::Source);
        }
        if (S_ISLNK(st.st_mode)) {
          type = DT_LNK;
        } else if (S_ISREG(st.st_mode)) {
          type = DT_REG;
        } else {
          return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, Side::Source);
        }
      }
      if (type == DT_LNK) return copyLinkEntry(source, target, target_);
      EntryResult result = copyFileEntrySharingSpace(spaceGate_, source, target, context_);
      emptyBefore = result.emptyFile;
      return result;
    });
    if (outcome == EntryFate::Done) progress_.itemsDone.fetch_add(1, std::memory_order_relaxed);
  }
}

// One part of a folder is done; the last one gives the folder its source's
// mode and time, which must wait until nothing more is written into it.
void TreeCopy::finishPart(std::shared_ptr<FolderNode> node) {
  while (node && node->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (node->haveMetadata && node->dst.valid()) {
      auto apply = [&] {
        const int error =
            finishModeAndTime(node->dst.get(), node->mode, kMadeFolderMode & ~context_.umask, node->mtime, target_);
        return error == 0 ? EntryResult::done() : EntryResult::failed(ItemStep::FinishFolder, error, Side::Target);
      };
      // Also after a cancel: what was copied keeps its source's mode and time.
      const Place place{node.get(), {}, {}};
      const EntryFate finished = apply().isDone() ? EntryFate::Done : withRetries(place, place, apply);
      if (finished == EntryFate::Done) progress_.itemsDone.fetch_add(1, std::memory_order_relaxed);
    }
    node->src.reset();
    node->dst.reset();
    if (node->named) node->named->folder.reset();
    node = node->parent;
  }
}

}  // namespace devcollect::shell
