// profile-bench: times lookups of the profile reader in large INI files.
//
//   profile-bench DIR [RUNS]
//
// Makes the data files in DIR once (about 300 MB on disk, and a sparse file
// of 2 GiB that takes almost none), then for each file runs one process that
// warms up (page cache and processor) with lookups for 0.3 s and then times
// RUNS lookups of an entry near the file's end. Prints the median and slowest lookup and the peak
// resident memory of that whole process, beside the targets.
//
//   profile-bench --time FILE SECTION KEY RUNS     (one such process)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profile/private_profile.h"

extern char** environ;

namespace {

struct DataSet {
  const char* file;
  const char* what;
  const char* section;  // of the entry looked up
  const char* key;
  const char* target;
};

// Sections of eight entries, as a station's configuration file has them:
// ASCII only, so the reader must read each file to its end to settle the
// encoding, with both encodings' lookups running.
void writeSections(const std::filesystem::path& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  std::uint64_t written = 0;
  for (int device = 0; written < bytes; ++device) {
    block += "[Device " + std::to_string(device) + "]\r\n";
    for (int entry = 0; entry < 8; ++entry) {
      block += "Entry " + std::to_string(entry) + "=D:\\Drivers\\Device " + std::to_string(device) + "\\Folder " +
               std::to_string(entry) + "\r\n";
    }
    if (block.size() >= (1u << 20)) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
  out << block << "[Last Device]\r\nEntry 7=D:\\Drivers\\Last\\Folder 7\r\n";
}

void writeLines(const std::filesystem::path& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  while (block.size() < (1u << 20)) block += "a=b\n";
  for (std::uint64_t written = 0; written < bytes; written += block.size()) out << block;
  out << "[Last Device]\nEntry 7=found\n";
}

void writeSparse(const std::filesystem::path& path, std::uint64_t bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const std::string tail = "\n[Last Device]\nEntry 7=found\n";
  if (pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(bytes)) < 0) std::perror("pwrite");
  close(fd);
}

void makeData(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  auto make = [&](const char* name, auto write, std::uint64_t bytes) {
    const auto path = dir / name;
    if (std::filesystem::exists(path)) return;
    std::printf("making %s\n", path.c_str());
    write(path, bytes);
  };
  make("sections-4m.ini", writeSections, 4'400'000);
  make("sections-200m.ini", writeSections, 200'000'000);
  make("lines-100m.ini", writeLines, 100'000'000);
  make("sparse-2g.ini", writeSparse, std::uint64_t{2} << 30);
}

int timeLookups(const char* file, const char* section, const char* key, int runs) {
  std::array<char, 2048> buffer{};
  auto lookUp = [&] {
    return GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  };
  if (lookUp() == 0) {
    std::fprintf(stderr, "profile-bench: %s: the entry was not found\n", file);
    return 1;
  }
  // Warm up for a third of a second, not one lookup: a single short lookup
  // leaves the file in the page cache but the processor still at a low clock.
  const auto warm = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < warm) (void)lookUp();
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    (void)lookUp();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%10.2f %10.2f %10ld", ms[ms.size() / 2], ms.back(), usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--time") return timeLookups(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: profile-bench DIR [RUNS]\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const std::string runs = argc == 3 ? argv[2] : "10";
  makeData(dir);

  const DataSet sets[] = {
      {"sections-4m.ini", "4.4 MB of sections", "Last Device", "Entry 7", "<= 5 ms"},
      {"sections-200m.ini", "200 MB of sections", "Last Device", "Entry 7", "<= 250 ms, <= 16 MB"},
      {"lines-100m.ini", "100 MB of a=b lines", "Last Device", "Entry 7", "(no target)"},
      {"sparse-2g.ini", "2 GiB sparse", "Last Device", "Entry 7", "<= 2000 ms, flat"},
  };
  std::printf("runs per figure: %s (after 0.3 s of warm-up lookups)\n", runs.c_str());
  std::printf("%-22s %10s %10s %10s   %s\n", "file", "median ms", "max ms", "peak KiB", "target");
  int status = 0;
  for (const DataSet& set : sets) {
    const std::string file = (dir / set.file).string();
    std::printf("%-22s ", set.what);
    std::fflush(stdout);
    std::vector<std::string> args = {"/proc/self/exe", "--time", file, set.section, set.key, runs};
    std::vector<char*> argp;
    for (auto& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    pid_t child = 0;
    int childStatus = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argp.data(), environ) != 0 ||
        waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
      status = 1;
    }
    std::printf("   %s\n", set.target);
  }
  return status;
}
