/*
 * Gives a test a fresh folder under the system's temporary folder and deletes it, contents
 * included, when the TempDir object ends. The helpers beside it write and read whole files byte
 * for byte and locate fixtures. Removal ignores failures, so the destructor does not throw for
 * them, whereas setup and file access report theirs as exceptions.
 */
#include "support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace devcollect::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "devcollect-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so path_ is set only after it.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

namespace {

// Removes `name` of the open folder `dir` with everything under it, by
// descriptors: trees deeper than PATH_MAX go too, and folders that tests made
// unreadable or read-only are given back their access first.
void removeEntry(int dir, const char* name) {
  // Without AT_REMOVEDIR this removes files and symbolic links themselves, never a link's target;
  // a folder fails here and goes on below.
  if (unlinkat(dir, name, 0) == 0 || errno == ENOENT) return;
  struct stat st {};
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return;
  fchmodat(dir, name, 0700, 0);
  const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return;
  }
  // Names are gathered before anything is deleted, since removing entries during readdir could
  // upset the listing.
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing)) {
    const std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  for (const auto& entryName : names) removeEntry(fd, entryName.c_str());
  // Closes fd as well, so it must come after the recursive calls that use fd.
  closedir(listing);
  unlinkat(dir, name, AT_REMOVEDIR);
}

}  // namespace

TempDir::~TempDir() { removeEntry(AT_FDCWD, path_.c_str()); }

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

std::filesystem::path fixture(std::string_view name) { return std::filesystem::path(DEVCOLLECT_TEST_FIXTURES) / name; }

}  // namespace devcollect::testing
