// libFuzzer target for the profile reader. The input is split as
//   <size byte> <section> NUL <key> NUL <file bytes>
// and the reader must neither crash nor write past a buffer of exactly the
// size it was given, and must end what it places with a zero byte.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "profile/profile_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const DWORD bufferSize = data[0] == 0xFF ? 2048 : data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t first = rest.find('\0');
  const std::string section(rest.substr(0, first));
  rest = first == std::string_view::npos ? std::string_view{} : rest.substr(first + 1);
  const std::size_t second = rest.find('\0');
  const std::string key(rest.substr(0, second));
  const std::optional<std::string> file(second == std::string_view::npos ? std::string{}
                                                                         : std::string(rest.substr(second + 1)));

  for (const bool listing : {false, true}) {
    auto buffer = std::make_unique<char[]>(bufferSize == 0 ? 1 : bufferSize);
    const DWORD count = devcollect::profile::profileString(file, section.c_str(), listing ? nullptr : key.c_str(),
                                                           "default", buffer.get(), bufferSize);
    if (bufferSize == 0) {
      if (count != 0) std::abort();
      continue;
    }
    if (count >= bufferSize || buffer[count] != '\0') std::abort();
  }
  return 0;
}
