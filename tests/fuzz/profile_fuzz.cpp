// libFuzzer target for the profile reader. The input is split as
//   <size byte> <chunk byte> <section> NUL <key> NUL <file bytes>
// (no second NUL: there is no file). The reader must neither crash nor write
// past a buffer of exactly the size it was given, must end what it places
// with a zero byte, and must give the same answer whether the file arrives
// whole or in chunks of the sizes the chunk byte names.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profile/profile_lookup.h"
#include "support/memory_source.h"

namespace {

struct Answer {
  DWORD count = 0;
  std::string bytes;
};

Answer lookUp(const std::optional<std::string_view>& file, std::vector<std::size_t> chunks, const char* section,
              const char* key, DWORD size) {
  auto buffer = std::make_unique<char[]>(size == 0 ? 1 : size);
  devcollect::testing::MemorySource source(file.value_or(std::string_view{}), std::move(chunks));
  const DWORD count =
      devcollect::profile::profileString(file ? &source : nullptr, section, key, "default", buffer.get(), size);
  if (size == 0) {
    if (count != 0) std::abort();
    return {};
  }
  if (count >= size || buffer[count] != '\0') std::abort();
  return {count, std::string(buffer.get(), count)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const DWORD bufferSize = data[0] == 0xFF ? 2048 : data[0];
  const std::vector<std::size_t> chunks = {1u + (data[1] & 0x0Fu), 1u + (data[1] >> 4)};
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t first = rest.find('\0');
  const std::string section(rest.substr(0, first));
  rest = first == std::string_view::npos ? std::string_view{} : rest.substr(first + 1);
  const std::size_t second = rest.find('\0');
  const std::string key(rest.substr(0, second));
  const std::optional<std::string_view> file =
      second == std::string_view::npos ? std::nullopt : std::optional(rest.substr(second + 1));

  // One value, the keys of the section, the names of all sections.
  const std::pair<const char*, const char*> queries[] = {
      {section.c_str(), key.c_str()}, {section.c_str(), nullptr}, {nullptr, key.c_str()}};
  for (const auto& [s, k] : queries) {
    const Answer whole = lookUp(file, {}, s, k, bufferSize);
    const Answer chunked = lookUp(file, chunks, s, k, bufferSize);
    if (whole.count != chunked.count || whole.bytes != chunked.bytes) std::abort();
  }
  return 0;
}
