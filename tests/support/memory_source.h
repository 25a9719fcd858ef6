#pragma once
// A file for the profile reader held in memory, handed over in chunks of
// chosen sizes, so that a test can put a chunk's end anywhere in a line or a
// character.

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "profile/profile_lookup.h"

namespace devcollect::testing {

class MemorySource final : public profile::ByteSource {
 public:
  // `chunkSizes` are used in turn (a 0 counts as 1); none: as much as the
  // reader asks for.
  explicit MemorySource(std::string_view bytes, std::vector<std::size_t> chunkSizes = {})
      : bytes_(bytes), chunkSizes_(std::move(chunkSizes)) {}

  [[nodiscard]] std::optional<std::size_t> read(std::span<char> out) override {
    std::size_t n = std::min(out.size(), bytes_.size());
    if (!chunkSizes_.empty()) n = std::min(n, std::max<std::size_t>(1, chunkSizes_[next_++ % chunkSizes_.size()]));
    if (n > 0) std::memcpy(out.data(), bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> chunkSizes_;
  std::size_t next_ = 0;
};

}  // namespace devcollect::testing
