// profile-bench: times lookups of the profile reader in large INI files,
// each against a plain read of the same file.
//
//   profile-bench DIR [ROUNDS]
//
// Makes the data files in DIR once (about 300 MB on disk, and a sparse file
// of 2 GiB that takes almost none). Then, in each of ROUNDS rounds (5 unless
// told), it runs per file one process that times the reader and one that
// times a plain read of the same file, one after the other. Each process
// warms up (page cache and processor) for 0.3 s and gives the median of its
// timed passes (five, or as many as take 0.2 s). Prints, per file, the
// median over the rounds with the fastest and slowest round, the ratio of
// the reader to the plain read (the median of the rounds' ratios), the
// reader's peak resident memory, and the target.
//
//   profile-bench --time FILE SECTION KEY PASSES    (one reader process)
//   profile-bench --plain FILE PASSES               (one plain-read process)
// Each prints "MEDIAN_MS PEAK_KIB".
//
// The plain read is the floor of any reader that looks at every byte:
// read() in chunks of 256 KiB into a page-aligned buffer, and memchr over
// each whole chunk (for a byte that none of the files holds).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

constexpr int kPasses = 5;

// The peak resident memory of this process since it was started (VmHWM, not
// the rusage figure, which also counts the parent's memory before the start).
long peakResidentKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Warms up with `pass` for a third of a second, not one pass: a single short
// pass leaves the file in the page cache but the processor still at a low
// clock. Then prints the median of `passes` timed passes (more for a short
// pass, so that they take 0.2 s at least) and the peak resident memory of
// the process.
template <typename Pass>
void timePasses(Pass pass, int passes) {
  using Clock = std::chrono::steady_clock;
  const auto warm = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < warm) pass();
  std::vector<double> ms;
  const auto enough = Clock::now() + std::chrono::milliseconds(200);
  while (static_cast<int>(ms.size()) < passes || Clock::now() < enough) {
    const auto start = Clock::now();
    pass();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.3f %ld\n", ms[ms.size() / 2], peakResidentKib());
}

int timeLookups(const char* file, const char* section, const char* key, int passes) {
  std::array<char, 2048> buffer{};
  auto lookUp = [&] {
    return GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  };
  if (lookUp() == 0) {
    std::fprintf(stderr, "profile-bench: %s: the entry was not found\n", file);
    return 1;
  }
  timePasses([&] { (void)lookUp(); }, passes);
  return 0;
}

int timePlainReads(const char* file, int passes) {
  constexpr std::size_t kChunk = 256 * 1024;
  struct alignas(4096) Chunk {
    char bytes[kChunk];
  };
  const auto chunk = std::make_unique_for_overwrite<Chunk>();
  std::size_t found = 0;
  bool failed = false;
  auto readAll = [&] {
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      failed = true;
      return;
    }
    for (ssize_t n; (n = read(fd, chunk->bytes, kChunk)) > 0;) {
      if (std::memchr(chunk->bytes, '\x01', static_cast<std::size_t>(n)) != nullptr) ++found;
    }
    close(fd);
  };
  readAll();
  if (failed) {
    std::perror(file);
    return 1;
  }
  timePasses(readAll, passes);
  return found == 0 ? 0 : 1;  // the byte looked for must not occur, or memchr stops early
}

// Runs this program with `args` and reads its "MEDIAN_MS PEAK_KIB" line.
std::optional<std::pair<double, long>> measure(std::vector<std::string> args) {
  args.insert(args.begin(), "/proc/self/exe");
  std::vector<char*> argp;
  for (auto& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  pid_t child = 0;
  const bool spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argp.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char chunk[256];
  for (ssize_t n; spawned && (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
    out.append(chunk, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (!spawned || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  double ms = 0;
  long kib = 0;
  if (std::sscanf(out.c_str(), "%lf %ld", &ms, &kib) != 2) return std::nullopt;
  return std::pair(ms, kib);
}

// "median (min-max)" of the figures.
std::string spread(std::vector<double> v, const char* format) {
  std::sort(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, format, v[v.size() / 2], v.front(), v.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--time") return timeLookups(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  if (argc == 4 && std::string(argv[1]) == "--plain") return timePlainReads(argv[2], std::atoi(argv[3]));
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: profile-bench DIR [ROUNDS]\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const int rounds = std::max(1, argc == 3 ? std::atoi(argv[2]) : 5);
  makeData(dir);

  const DataSet sets[] = {
      {"sections-4m.ini", "4.4 MB of sections", "Last Device", "Entry 7", "<= 5 ms"},
      {"sections-200m.ini", "200 MB of sections", "Last Device", "Entry 7", "<= 2x plain, <= 250 ms, <= 16 MB"},
      {"lines-100m.ini", "100 MB of a=b lines", "Last Device", "Entry 7", "(no target)"},
      {"sparse-2g.ini", "2 GiB sparse", "Last Device", "Entry 7", "<= 2x plain, <= 2000 ms, flat"},
  };
  std::printf(
      "rounds: %d, each the median of %d passes or more after 0.3 s of warm-up; median (fastest-slowest round)\n",
      rounds, kPasses);
  std::printf("%-20s %24s %24s %20s %9s   %s\n", "file", "reader ms", "plain read ms", "ratio", "peak KiB", "target");
  int status = 0;
  for (const DataSet& set : sets) {
    const std::string file = (dir / set.file).string();
    const std::string passes = std::to_string(kPasses);
    std::vector<double> reader, plain, ratio;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
      const auto ours = measure({"--time", file, set.section, set.key, passes});
      const auto floor = measure({"--plain", file, passes});
      if (!ours || !floor) {
        status = 1;
        break;
      }
      reader.push_back(ours->first);
      plain.push_back(floor->first);
      ratio.push_back(ours->first / floor->first);
      peak = std::max(peak, ours->second);
    }
    if (reader.empty()) {
      std::printf("%-20s failed\n", set.what);
      continue;
    }
    std::printf("%-20s %24s %24s %20s %9ld   %s\n", set.what, spread(reader, "%.2f (%.2f-%.2f)").c_str(),
                spread(plain, "%.2f (%.2f-%.2f)").c_str(), spread(ratio, "%.2f (%.2f-%.2f)").c_str(), peak, set.target);
    std::fflush(stdout);
  }
  return status;
}
