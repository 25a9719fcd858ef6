#include "profile/profile_lookup.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "profile/profile_scanner.h"
#include "text/ansi_text.h"

namespace devcollect::profile {
namespace {

// Chunks of this size: large enough that reading costs few calls, small
// enough to stay in the cache while it is scanned. The chunk starts on a
// page: the kernel's copy into a buffer that starts off a page boundary is
// several times slower on some processors. It is placed in a buffer a page
// larger, not allocated aligned: the allocator maps an aligned block of this
// size afresh for every lookup, and faulting its pages in took a quarter of
// a lookup in a file of a few megabytes.
constexpr std::size_t kChunkSize = 256 * 1024;
constexpr std::size_t kPageSize = 4096;

// Copies `value` cut to the buffer, never splitting a double-byte character.
DWORD placeValue(std::string_view value, LPSTR buffer, DWORD size) {
  std::size_t keep = 0;
  while (keep < value.size()) {
    const std::size_t next = keep + text::cp949CharLength(value, keep);
    if (next > size - 1) break;
    keep = next;
  }
  if (keep > 0) std::memcpy(buffer, value.data(), keep);
  buffer[keep] = '\0';
  return static_cast<DWORD>(keep);
}

// Copies a list of zero-ended names and the list's closing zero; a list that
// does not fit is cut, its last name too, and ends in two zeros.
DWORD placeList(std::string_view list, LPSTR buffer, DWORD size) {
  if (list.size() + 1 <= size) {
    if (!list.empty()) std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// What a lookup gives when the file has no answer: for a list the empty
// list, else the default without its trailing spaces.
DWORD placeNothing(bool list, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  if (list) return placeList({}, buffer, size);
  std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return placeValue(fallback, buffer, size);
}

// The answer the file gives; none when it has none or cannot be read.
ProfileAnswer readAnswer(ByteSource& file, const ProfileQuery& query) {
  ProfileScanner scanner(query);
  std::size_t space = kChunkSize + kPageSize;
  const std::unique_ptr<char[]> buffer(new char[space]);  // not cleared: read() fills it
  void* start = buffer.get();
  const std::span chunk(static_cast<char*>(std::align(kPageSize, kChunkSize, start, space)), kChunkSize);
  while (!scanner.settled()) {
    const auto count = file.read(chunk);
    if (!count) return std::nullopt;
    if (*count == 0) break;
    scanner.feed(std::string_view(chunk.data(), *count));
  }
  return scanner.finish();
}

}  // namespace

DWORD profileString(ByteSource* file, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                    DWORD size) noexcept {
  if (buffer == nullptr || size == 0) return 0;
  const bool list = section == nullptr || key == nullptr;
  try {
    ProfileQuery query;
    if (section != nullptr) query.section = section;
    if (key != nullptr) query.key = key;
    query.listLimit = size;
    if (file != nullptr) {
      if (const ProfileAnswer answer = readAnswer(*file, query)) {
        return list ? placeList(*answer, buffer, size) : placeValue(*answer, buffer, size);
      }
    }
  } catch (...) {
    // No memory, or no conversion for code page 949: the reader has no
    // answer, and the lookup gives what a missing file gives.
  }
  return placeNothing(list, defaultValue, buffer, size);
}

}  // namespace devcollect::profile
