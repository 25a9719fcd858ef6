#pragma once
// The first exception of a group of threads, kept to be raised again on the
// thread that started them once they have all been joined.

#include <atomic>
#include <exception>

namespace devcollect::shell {

class FirstError {
 public:
  // In a catch block: keeps the exception being handled if none was kept
  // before, and returns true then. Returns false when one was kept already
  // (this one is dropped) or when no exception is being handled.
  bool capture() noexcept;

  // True once an exception has been kept; safe from any thread.
  [[nodiscard]] bool any() const noexcept;

  // Raises the kept exception again, if there is one; otherwise returns. Call
  // it only after every thread that may capture has been joined.
  void rethrowIfAny();

 private:
  std::atomic<bool> taken_{false};
  std::exception_ptr first_;
};

}  // namespace devcollect::shell
