#pragma once
// A temporary folder for one test, removed with everything under it.

#include <filesystem>
#include <string>
#include <string_view>

namespace devcollect::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `file`, creating the folders above it.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
[[nodiscard]] std::string readFile(const std::filesystem::path& file);

// A file of tests/fixtures.
[[nodiscard]] std::filesystem::path fixture(std::string_view name);

}  // namespace devcollect::testing
