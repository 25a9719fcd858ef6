// make-bench-data: writes the benchmark's data sets under a folder, the same
// bytes every time (a fixed-seed generator).
//
//   make-bench-data DIR [A|B|C|D|E|F ...]
//     A: one 2 GiB file
//     B: 50,000 files of 4 KiB in 500 folders
//     C: about 3,000 files of mixed sizes (100 B to 50 MB, about 1 GB), with
//        symbolic links, 6 levels deep
//     D: 200,000 empty files in 2,000 folders
//     E: 20 sparse files of 1 GiB with 1 MiB of data each (holes around it)
//     F: an empty folder (what a copy request costs before any work)

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

void writeFile(const fs::path& path, std::uint64_t size, Random& random) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<std::uint64_t> block(1 << 14);
  while (size > 0) {
    for (auto& word : block) word = random.next();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, block.size() * 8));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
      std::perror(path.c_str());
      std::exit(1);
    }
    size -= n;
  }
  close(fd);
}

void makeA(const fs::path& root) {
  Random random{1};
  fs::create_directories(root);
  writeFile(root / "big.bin", 2ull << 30, random);
}

void makeB(const fs::path& root) {
  Random random{2};
  for (int d = 0; d < 500; ++d) {
    const fs::path dir = root / ("d" + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < 100; ++f) writeFile(dir / ("f" + std::to_string(f) + ".dat"), 4096, random);
  }
}

void makeC(const fs::path& root) {
  Random random{3};
  // Sizes: mostly small, some large; about 1 GB in all.
  std::uint64_t total = 0;
  int files = 0;
  for (int top = 0; top < 6; ++top) {
    for (int mid = 0; mid < 10; ++mid) {
      fs::path dir = root / ("t" + std::to_string(top)) / ("m" + std::to_string(mid));
      for (int depth = 0; depth < 4; ++depth) dir /= "lvl" + std::to_string(depth);
      fs::create_directories(dir);
      for (int f = 0; f < 50; ++f, ++files) {
        std::uint64_t size = 100 + random.next() % 20000;
        if (files % 97 == 0)
          size = 20'000'000 + random.next() % 30'000'000;
        else if (files % 11 == 0)
          size = 200'000 + random.next() % 800'000;
        total += size;
        writeFile(dir / ("file" + std::to_string(f) + ".bin"), size, random);
        if (f % 10 == 0) fs::create_symlink("file" + std::to_string(f) + ".bin", dir / ("link" + std::to_string(f)));
      }
    }
  }
  std::cout << "C: " << files << " files, " << total / 1'000'000 << " MB\n";
}

void makeD(const fs::path& root) {
  for (int d = 0; d < 2000; ++d) {
    const fs::path dir = root / ("d" + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < 100; ++f) {
      const int fd = open((dir / ("e" + std::to_string(f))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
    }
  }
}

void makeE(const fs::path& root) {
  Random random{5};
  fs::create_directories(root);
  std::vector<std::uint64_t> block((1u << 20) / 8);
  for (int f = 0; f < 20; ++f) {
    const fs::path path = root / ("sparse" + std::to_string(f) + ".img");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (auto& word : block) word = random.next();
    // The data at a different place in each file, never at its ends.
    const off_t at = static_cast<off_t>((1 + f) * (40ull << 20));
    if (fd < 0 || ftruncate(fd, 1ll << 30) != 0 ||
        pwrite(fd, block.data(), block.size() * 8, at) != static_cast<ssize_t>(block.size() * 8)) {
      std::perror(path.c_str());
      std::exit(1);
    }
    close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make-bench-data DIR [A|B|C|D|E|F ...]\n";
    return 2;
  }
  const fs::path dir = argv[1];
  std::vector<std::string> sets(argv + 2, argv + argc);
  if (sets.empty()) sets = {"A", "B", "C", "D", "E", "F"};
  for (const auto& set : sets) {
    const fs::path root = dir / set;
    if (fs::exists(root)) continue;  // made before: the same bytes
    const fs::path partial = dir / (set + ".partial");
    fs::remove_all(partial);
    if (set == "A")
      makeA(partial);
    else if (set == "B")
      makeB(partial);
    else if (set == "C")
      makeC(partial);
    else if (set == "D")
      makeD(partial);
    else if (set == "E")
      makeE(partial);
    else if (set == "F")
      fs::create_directories(partial);
    else {
      std::cerr << "unknown data set " << set << '\n';
      return 2;
    }
    fs::rename(partial, root);
  }
  return 0;
}
