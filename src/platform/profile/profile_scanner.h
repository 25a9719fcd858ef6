#pragma once
// The profile reader's one pass over a file: the bytes arrive in chunks of
// any size, and only the line being read is kept, so memory stays flat in
// the file's size. The encoding is settled at the end (see private_profile.h
// for the rules): until then the lookup runs as code page 949 and as UTF-8
// side by side, and the answer of the encoding that wins is given. Each
// chunk is scanned once for both: the encoding checks are given only the
// stretches that may hold bytes of 0x80 or above, and lines that cannot
// change the answer are passed over without being taken apart.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace devcollect::profile {

// A line longer than this is read as its first kLineLimit bytes (after the
// blanks that start it): a key or value cut there is cut as a value is cut by
// a small buffer.
inline constexpr std::size_t kLineLimit = std::size_t{1} << 20;

// What one lookup asks, in code page 949: the value of `key` in `section`;
// with no key, the keys of `section`; with no section, the names of all
// sections. Names are matched after their blanks are trimmed.
struct ProfileQuery {
  std::optional<std::string> section;
  std::optional<std::string> key;
  // A list stops growing once it holds this many bytes (the caller's buffer).
  std::size_t listLimit = 0;
};

// The value found (code page 949, without enclosing quotes), or for a list
// the names each followed by a zero byte; none when the default applies.
using ProfileAnswer = std::optional<std::string>;

class ProfileScanner {
 public:
  explicit ProfileScanner(const ProfileQuery& query);
  ~ProfileScanner();
  ProfileScanner(const ProfileScanner&) = delete;
  ProfileScanner& operator=(const ProfileScanner&) = delete;

  // Reads the next bytes of the file. May throw std::bad_alloc.
  void feed(std::string_view bytes);
  // True when no further bytes can change the answer: the caller may stop.
  [[nodiscard]] bool settled() const;
  // Ends the file and gives the answer. Call once, after the last feed.
  [[nodiscard]] ProfileAnswer finish();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devcollect::profile
