#include "shell/first_error.h"

namespace devcollect::shell {

bool FirstError::capture() noexcept {
  std::exception_ptr current = std::current_exception();
  if (!current || taken_.exchange(true, std::memory_order_acq_rel)) return false;
  // Read only after the threads are joined, which orders this write before it.
  first_ = std::move(current);
  return true;
}

bool FirstError::any() const noexcept { return taken_.load(std::memory_order_acquire); }

void FirstError::rethrowIfAny() {
  if (first_) std::rethrow_exception(first_);
}

}  // namespace devcollect::shell
