#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace devcollect::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devcollect-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

namespace {

// Tests make folders unreadable or read-only; give them back before removing.
void makeRemovable(const std::filesystem::path& dir) {
  chmod(dir.c_str(), 0700);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) makeRemovable(entry.path());
  }
}

}  // namespace

TempDir::~TempDir() {
  makeRemovable(path_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path fixture(std::string_view name) {
  return std::filesystem::path(DEVCOLLECT_TEST_FIXTURES) / name;
}

}  // namespace devcollect::testing
