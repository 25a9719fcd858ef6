#include "shell/collision_names.h"

namespace devcollect::shell {

std::string collisionName(std::string_view name, bool isFolder, unsigned attempt) {
  if (attempt == 0) return std::string(name);
  std::string_view stem = name;
  std::string_view extension;
  if (!isFolder) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
      stem = name.substr(0, dot);
      extension = name.substr(dot);
    }
  }
  std::string out(stem);
  out += " - 복사본";
  if (attempt >= 2) out += " (" + std::to_string(attempt) + ")";
  out += extension;
  return out;
}

}  // namespace devcollect::shell
