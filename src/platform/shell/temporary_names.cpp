/*
 * Makes random hidden names and recognises them again by length, prefix, suffix and lower-case hex
 * digits; the format string below and these constants spell the same form, so they must change
 * together.
 */
#include "shell/temporary_names.h"

#include <array>
#include <cstdio>
#include <random>

namespace devcollect::shell {
namespace {

constexpr std::string_view kPrefix = ".devcollect-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kDigits = 16;

}  // namespace

std::string temporaryName() {
  // One generator per thread, so workers share no state and need no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::array<char, 48> name{};
  std::snprintf(name.data(), name.size(), ".devcollect-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name.data();
}

bool isTemporaryName(std::string_view name) {
  if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  for (const char c : name.substr(kPrefix.size(), kDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace devcollect::shell
