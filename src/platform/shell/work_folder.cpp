/*
 * Makes the folder at most once, on first demand, through a duplicate of the destination's
 * descriptor; one failure is remembered and ends further tries.
 */
#include "shell/work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/temporary_names.h"

namespace devcollect::shell {

WorkFolder::~WorkFolder() {
  if (folder_.valid()) {
    folder_.reset();
    // Fails on a folder that still holds something, which then stays.
    unlinkat(destination_, name_.c_str(), AT_REMOVEDIR);
  }
  if (destination_ >= 0) close(destination_);
}

void WorkFolder::learn(int destination) {
  if (destination_ < 0) destination_ = fcntl(destination, F_DUPFD_CLOEXEC, 0);
}

bool WorkFolder::open() {
  if (folder_.valid()) return true;
  if (failed_ || destination_ < 0) return false;
  std::string name = temporaryName();
  if (mkdirat(destination_, name.c_str(), 0700) == 0) {
    folder_.reset(openat(destination_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    name_ = std::move(name);
  }
  failed_ = !folder_.valid();
  // Pairs with the acquire load in folder(), which then reads folder_ without the mutex.
  ready_.store(!failed_, std::memory_order_release);
  return !failed_;
}

}  // namespace devcollect::shell
