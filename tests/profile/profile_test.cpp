// The profile reader and TIniFile, against small INI files in a temporary
// drive C, and against hostile files: huge, sparse, growing, binary, without
// line ends, under a memory limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "paths/windows_path.h"
#include "profile/ini_file.h"
#include "profile/private_profile.h"
#include "profile/profile_answer.h"
#include "profile/profile_file.h"
#include "profile/profile_lookup.h"
#include "profile/profile_rows.h"
#include "support/memory_source.h"
#include "support/row_name.h"
#include "support/temp_dir.h"
#include "text/ansi_text.h"
#include "text/unicode.h"

namespace {

using devcollect::testing::LookupAnswer;
using devcollect::testing::lookUpGuarded;
using devcollect::testing::MemorySource;
using devcollect::testing::ProfileRow;
using devcollect::testing::TempDir;
using devcollect::testing::writeFile;
using devcollect::text::ansi;

// The fixed path of the result configuration file, as the program spells it.
constexpr const char* kResultIni = "C:\\\\Result\\12345678\\12345678.ini";

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() {
    std::filesystem::create_directories(temp_ / "drives" / "c");
    devcollect::paths::setActiveDriveMap(devcollect::paths::DriveMap(temp_ / "drives"));
  }
  [[nodiscard]] std::filesystem::path iniPath() const {
    return temp_ / "drives" / "c" / "Result" / "12345678" / "12345678.ini";
  }
  void writeIni(std::string_view bytes) const { writeFile(iniPath(), bytes); }

  TempDir temp_;
};

const char* orNull(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

LookupAnswer lookUp(const std::optional<std::string>& section, const std::optional<std::string>& key,
                    const char* def = "", DWORD size = 2048) {
  return lookUpGuarded(size, !section || !key, [&](LPSTR buffer, DWORD n) {
    return GetPrivateProfileStringA(orNull(section), orNull(key), def, buffer, n, kResultIni);
  });
}

// The same lookup on bytes handed over in chunks of the sizes given.
LookupAnswer lookUpInChunks(const ProfileRow& row, std::vector<std::size_t> chunks) {
  return lookUpGuarded(row.size, !row.section || !row.key, [&](LPSTR buffer, DWORD n) {
    MemorySource source(row.file ? *row.file : std::string_view{}, std::move(chunks));
    return devcollect::profile::profileString(row.file ? &source : nullptr, orNull(row.section), orNull(row.key),
                                              row.defaultValue.c_str(), buffer, n);
  });
}

// Files without a byte-order mark saved as UTF-8, as on Linux: read as UTF-8
// only when the whole file is valid UTF-8 and either holds a sequence of
// three or four bytes or is not valid CP949.
std::vector<ProfileRow> plainUtf8Rows() {
  using devcollect::testing::rows::value;
  return {
      value("UTF-8 without mark", "[S]\nk=한글\n", "S", "k", "", ansi("한글")),
      value("UTF-8 without mark: Hangul names", "[경로]\n비디오=x\n", ansi("경로"), ansi("비디오"), "", "x"),
      value("UTF-8 without mark: character without CP949 form", "[S]\nk=a\xF0\x9F\x98\x80z\n", "S", "k", "", "a?z"),
      value("two-byte UTF-8 that is valid CP949 stays CP949", "[S]\nk=Ärger\n", "S", "k", "", "\xC3\x84rger"),
      value("two-byte UTF-8 that is not CP949 is UTF-8", "[S]\nk=ŀ\n", "S", "k", "", ansi("ŀ")),
      value("UTF-8 after the entry decides for the whole file", "[S]\nk=\xC5\xB8\n[T]\nt=한\n", "S", "k", "", "?"),
      value("CP949 after the entry decides for the whole file", "[S]\nk=한\n[T]\nt=" + ansi("가") + "\n", "S", "k", "",
            "한"),
      value("a lone lead byte at the end", "[S]\nk=a\xB0", "S", "k", "", "a\xB0"),
      value("a sequence broken by a line end is no UTF-8", "[S]\nj=\xC3\nx=1\n\x84\nk=\xC3\x84\n[T]\nt=\xC5\x80\n", "S",
            "k", "", "\xC3\x84"),
  };
}

class LookupRows : public ProfileTest, public ::testing::WithParamInterface<ProfileRow> {};

TEST_P(LookupRows, GivesWhatWindowsGives) {
  const ProfileRow& row = GetParam();
  if (row.file) writeIni(*row.file);
  const LookupAnswer got = lookUp(row.section, row.key, row.defaultValue.c_str(), row.size);
  EXPECT_EQ(got.count, row.count);
  EXPECT_EQ(got.bytes, row.bytes);
  EXPECT_TRUE(got.listEnds) << "a list must end in two zeros inside the buffer";
}

// The reader keeps only the line it is in: a chunk's end anywhere (inside a
// line, a byte-order mark, a UTF-16 unit or a double-byte character) must not
// change the answer.
TEST_P(LookupRows, SameAnswerWhereverTheChunksEnd) {
  const ProfileRow& row = GetParam();
  const std::vector<std::vector<std::size_t>> patterns = {{1}, {2}, {3}, {5, 1, 7}, {}};
  for (const auto& chunks : patterns) {
    const LookupAnswer got = lookUpInChunks(row, chunks);
    EXPECT_EQ(got.count, row.count) << "first chunk " << (chunks.empty() ? 0 : chunks.front());
    EXPECT_EQ(got.bytes, row.bytes) << "first chunk " << (chunks.empty() ? 0 : chunks.front());
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, LookupRows, ::testing::ValuesIn(devcollect::testing::profileRows()),
                         devcollect::testing::RowName());
INSTANTIATE_TEST_SUITE_P(PlainUtf8, LookupRows, ::testing::ValuesIn(plainUtf8Rows()), devcollect::testing::RowName());

// The 11,172 Hangul syllables in code page 949: the 2,350 of KS X 1001 (both
// bytes from 0xA1) and the 8,822 of the extension.
struct Syllable {
  std::string utf8;
  std::string cp949;
};

const std::vector<Syllable>& hangulSyllables() {
  static const std::vector<Syllable> all = [] {
    std::vector<Syllable> out;
    for (std::uint32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) {
      const std::string utf8{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                             static_cast<char>(0x80 | (cp & 0x3F))};
      out.push_back({utf8, ansi(utf8)});
    }
    return out;
  }();
  return all;
}

bool isCommonSyllable(const Syllable& s) {
  return static_cast<unsigned char>(s.cp949[0]) >= 0xA1 && static_cast<unsigned char>(s.cp949[1]) >= 0xA1;
}

// The value of k in section `section` of `file`, through the streaming reader.
std::string valueIn(const std::string& file, const std::string& section) {
  std::array<char, 2048> buffer{};
  MemorySource source(file);
  const DWORD n = devcollect::profile::profileString(&source, section.c_str(), "k", "", buffer.data(), buffer.size());
  return std::string(buffer.data(), n);
}

TEST(EncodingProperty, EverySyllableAloneIsReadInItsEncoding) {
  std::size_t common = 0;
  for (const Syllable& s : hangulSyllables()) {
    ASSERT_EQ(s.cp949.size(), 2u) << "every Hangul syllable has a CP949 form";
    common += isCommonSyllable(s) ? 1 : 0;
    EXPECT_EQ(valueIn("[S]\nk=" + s.cp949 + "\n", "S"), s.cp949) << "saved as CP949: " << s.utf8;
    EXPECT_EQ(valueIn("[S]\nk=" + s.utf8 + "\n", "S"), s.cp949) << "saved as UTF-8: " << s.utf8;
  }
  EXPECT_EQ(common, 2350u);
}

// Random strings of syllables (common, extended, and those whose CP949 bytes
// happen to be valid two-byte UTF-8) mixed with ASCII, as section name and
// value: saved as CP949 they are read as CP949, saved as UTF-8 as UTF-8.
TEST(EncodingProperty, MixedStringsAreReadInTheirEncoding) {
  const auto& all = hangulSyllables();
  std::vector<const Syllable*> common, extended, utf8Lookalikes;
  for (const Syllable& s : all) {
    (isCommonSyllable(s) ? common : extended).push_back(&s);
    if (devcollect::text::isValidUtf8(s.cp949)) utf8Lookalikes.push_back(&s);
  }
  ASSERT_FALSE(utf8Lookalikes.empty());
  const std::array<const std::vector<const Syllable*>*, 3> pools = {&common, &extended, &utf8Lookalikes};
  const std::string ascii = "AZaz09-_.:\\";
  std::mt19937 random(949);
  auto randomText = [&](std::string& utf8, std::string& cp949) {
    const int pieces = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < pieces; ++i) {
      if (random() % 3 == 0) {
        const char c = ascii[random() % ascii.size()];
        utf8 += c;
        cp949 += c;
      } else {
        const auto& pool = *pools[random() % pools.size()];
        const Syllable& s = *pool[random() % pool.size()];
        utf8 += s.utf8;
        cp949 += s.cp949;
      }
    }
  };
  for (int round = 0; round < 2000; ++round) {
    std::string sectionUtf8, sectionCp949, valueUtf8, valueCp949;
    randomText(sectionUtf8, sectionCp949);
    randomText(valueUtf8, valueCp949);
    EXPECT_EQ(valueIn("[" + sectionCp949 + "]\nk=" + valueCp949 + "\n", sectionCp949), valueCp949)
        << "saved as CP949: [" << sectionUtf8 << "] k=" << valueUtf8;
    EXPECT_EQ(valueIn("[" + sectionUtf8 + "]\nk=" + valueUtf8 + "\n", sectionCp949), valueCp949)
        << "saved as UTF-8: [" << sectionUtf8 << "] k=" << valueUtf8;
  }
}

// Hostile files: each is made by `make` at the path, and the lookup of k in
// section S must give `expected`.
struct HostileCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  std::string expected;
};

void writeRepeated(const std::filesystem::path& path, const std::string& head, const std::string& block,
                   std::size_t times, const std::string& tail) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  for (std::size_t i = 0; i < times; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out << tail;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string fillerSections(std::size_t bytes) {
  std::string block;
  for (int i = 0; block.size() < bytes; ++i) {
    block += "[Device " + std::to_string(i) + "]\r\nFolder=D:\\Drivers\\Device " + std::to_string(i) + "\r\n";
  }
  return block;
}

std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(random());
  return out;
}

const HostileCase kHostileCases[] = {
    {"huge: 256 MiB of sections before the one asked for",
     [](const auto& path) { writeRepeated(path, "", fillerSections(1 << 20), 256, "[S]\r\nk=found\r\n"); }, "found"},
    {"sparse: 2 GiB of holes, then the entry",
     [](const auto& path) {
       std::filesystem::create_directories(path.parent_path());
       const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
       ASSERT_GE(fd, 0);
       const std::string tail = "\n[S]\nk=past 2 GiB\n";
       ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), off_t{1} << 31), static_cast<ssize_t>(tail.size()));
       close(fd);
     },
     "past 2 GiB"},
    {"binary bytes around the entry",
     [](const auto& path) { writeFile(path, randomBytes(1 << 20, 1) + "\n[S]\nk=v\n" + randomBytes(1 << 20, 2)); },
     "v"},
    {"one endless line before the entry",
     [](const auto& path) { writeRepeated(path, "", std::string(1 << 20, 'a'), 64, "\n[S]\nk=v\n"); }, "v"},
    {"an endless value is cut to the buffer",
     [](const auto& path) { writeRepeated(path, "[S]\nk=", std::string(1 << 20, 'x'), 8, ""); },
     std::string(2047, 'x')},
    {"UTF-16 with an odd last byte after the value",
     [](const auto& path) { writeFile(path, devcollect::testing::rows::utf16("[S]\r\nk=v", false) + "x"); }, "v?"},
    {"UTF-16 with an unpaired surrogate",
     [](const auto& path) {
       writeFile(path, devcollect::testing::rows::utf16("[S]\nk=a", false) + std::string("\x00\xD8"
                                                                                         "b\0\n\0",
                                                                                         6));
     },
     "a?b"},
    {"a folder of the file's name", [](const auto& path) { std::filesystem::create_directories(path); }, "dflt"},
    {"a FIFO is not waited for",
     [](const auto& path) {
       std::filesystem::create_directories(path.parent_path());
       ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
     },
     "dflt"},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFiles : public ProfileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFiles, GiveTheValueOrTheDefault) {
  const HostileCase& c = GetParam();
  c.make(iniPath());
  EXPECT_EQ(lookUp("S", "k", "dflt").bytes, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFiles, ::testing::ValuesIn(kHostileCases), devcollect::testing::RowName());

// Runs `prepare` and then the lookup of k in section S (default "dflt") in
// a child process, and gives what the lookup placed. The test fails when the
// child ends otherwise: by a signal (an escaped exception aborts it) or by
// `prepare` calling _exit.
std::optional<std::string> lookUpInChild(const std::function<void()>& prepare) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    prepare();
    char buffer[64];
    const DWORD n = GetPrivateProfileStringA("S", "k", "dflt", buffer, sizeof buffer, kResultIni);
    _exit(write(pipeFds[1], buffer, n) == static_cast<ssize_t>(n) ? 0 : 100);
  }
  close(pipeFds[1]);
  std::string got;
  char chunk[64];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status)) << "the lookup ended the process (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's preparation failed";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return got;
}

TEST_F(ProfileTest, UnreadableFileGivesTheDefault) {
  writeIni("[S]\nk=v\n");
  std::filesystem::permissions(iniPath(), std::filesystem::perms::none);
  if (geteuid() != 0) {
    EXPECT_EQ(lookUp("S", "k", "dflt").bytes, "dflt");
    return;
  }
  // Root reads every file: the lookup runs as the user nobody, who may pass
  // the folders but not read the file.
  std::filesystem::permissions(temp_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  const auto got = lookUpInChild([] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
  });
  EXPECT_EQ(got, "dflt");
}

// A lookup in a child process whose address space may grow by `headroom`
// bytes at most (none: not at all, and what is free inside it is taken
// first): no std::bad_alloc may escape, whatever fails inside.
struct MemoryCase {
  const char* name;
  std::string head;  // the file: `head`, then `blocks` times `block`, then `tail`
  std::string block;
  std::size_t blocks;
  std::string tail;
  std::optional<std::size_t> headroom;
  std::string expected;
};

const MemoryCase kMemoryCases[] = {
    {"no memory left gives the default", "[S]\nk=", std::string(64 << 10, 'x'), 64, "\n", std::nullopt, "dflt"},
    {"a 64 MiB file is read within 16 MiB", "", fillerSections(64 << 10), 1024, "[S]\nk=v\n", 16 << 20, "v"},
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

// Allocates until nothing is left, keeping every block: for a process that
// ends right after. The chain is published so the compiler keeps the calls.
void* volatile heldMemory = nullptr;
void takeAllFreeMemory() {
  void* chain = nullptr;
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{256}, std::size_t{16}}) {
    while (void* block = std::malloc(size)) {
      *static_cast<void**>(block) = chain;
      chain = block;
    }
  }
  heldMemory = chain;
}

class MemoryLimit : public ProfileTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryLimit, LookupStaysWithinIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory: an address-space limit cannot be applied";
#endif
  const MemoryCase& c = GetParam();
  // Written in small blocks, so this process holds no large free memory the
  // child could reuse.
  writeRepeated(iniPath(), c.head, c.block, c.blocks, c.tail);
  const auto got = lookUpInChild([&c] {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
    std::fclose(statm);
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + c.headroom.value_or(0);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(4);
    if (!c.headroom) takeAllFreeMemory();
  });
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoryLimit, ::testing::ValuesIn(kMemoryCases), devcollect::testing::RowName());

TEST_F(ProfileTest, FileIsReadUpToItsSizeWhenOpened) {
  writeIni("[S]\nk=v\n");
  devcollect::profile::ProfileFile file(kResultIni);
  ASSERT_TRUE(file.opened());
  {
    std::ofstream out(iniPath(), std::ios::binary | std::ios::app);
    out << "[T]\nt=appended later\n";
  }
  std::string read;
  std::array<char, 4> chunk{};
  for (;;) {
    const auto n = file.read(chunk);
    ASSERT_TRUE(n.has_value());
    if (*n == 0) break;
    read.append(chunk.data(), *n);
  }
  EXPECT_EQ(read, "[S]\nk=v\n");
}

// As with `yes >> file` beside the program: the lookups end and give what the
// file held when each opened it.
TEST_F(ProfileTest, FileGrowingWhileItIsRead) {
  writeIni("[S]\nk=first\n" + fillerSections(1 << 20));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::ofstream out(iniPath(), std::ios::binary | std::ios::app);
    const std::string block = fillerSections(64 << 10);
    for (std::size_t written = 0; !stop && written < (std::size_t{256} << 20); written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      out.flush();
    }
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lookUp("S", "k").bytes, "first");
  stop = true;
  writer.join();
}

TEST_F(ProfileTest, ZeroSizeOrNullBufferWritesNothing) {
  writeIni("[S]\nk=v\n");
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, 0, kResultIni), 0u);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", nullptr, 4, kResultIni), 0u);
}

TEST_F(ProfileTest, DriveLetterAndNamesMatchWithoutRegardToCase) {
  writeFile(temp_ / "drives" / "c" / "result" / "12345678" / "12345678.INI", "[S]\nk=v\n");
  EXPECT_EQ(lookUp("S", "k").bytes, "v");
  std::filesystem::rename(temp_ / "drives" / "c", temp_ / "drives" / "C");
  EXPECT_EQ(lookUp("S", "k").bytes, "v") << "a drive folder in capitals";
}

TEST_F(ProfileTest, FlushRequestWritesNothing) {
  EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, kResultIni), 1);
  EXPECT_FALSE(std::filesystem::exists(iniPath().parent_path()));
  writeIni("[S]\nk=v\n");
  EXPECT_EQ(WritePrivateProfileStringA("S", "k", "w", kResultIni), 0) << "writing entries is not provided";
  EXPECT_EQ(devcollect::testing::readFile(iniPath()), "[S]\nk=v\n");
}

// The eight-line example file: how the chained lookups of one run read it.
TEST_F(ProfileTest, WorkedExampleThroughTIniFile) {
  writeIni(devcollect::testing::readFile(devcollect::testing::fixture("worked_example.ini")));
  const std::string before = devcollect::testing::readFile(iniPath());
  auto ini = std::make_unique<TIniFile>(kResultIni);
  std::array<std::string, 4> names, folders;
  const std::array<const char*, 4> keys = {"Graphic Card", "Sound Card", "NetWork Card", "MainBoard"};
  for (std::size_t i = 0; i < 4; ++i) names[i] = ini->ReadString("Device Name", keys[i], "");
  for (std::size_t i = 0; i < 4; ++i) folders[i] = ini->ReadString("Copy Folder Path", names[i], "");
  ini.reset();
  EXPECT_EQ(names, (std::array<std::string, 4>{"VGA1", "Audio B", "LAN-C", ""}));
  EXPECT_EQ(folders, (std::array<std::string, 4>{"D:\\Drivers\\Video", "D:\\Drivers\\Sound", "D:\\Drivers\\Net", ""}));
  EXPECT_EQ(devcollect::testing::readFile(iniPath()), before);
}

TEST_F(ProfileTest, CopyFolderPathSectionMissing) {
  writeIni("[Device Name]\nGraphic Card=VGA1\nMainBoard=\n");
  TIniFile ini(kResultIni);
  EXPECT_EQ(ini.ReadString("Device Name", "Graphic Card", ""), "VGA1");
  EXPECT_EQ(ini.ReadString("Device Name", "MainBoard", ""), "");
  EXPECT_EQ(ini.ReadString("Copy Folder Path", "VGA1", ""), "");
  EXPECT_EQ(ini.ReadString("Copy Folder Path", "", ""), "");
}

TEST_F(ProfileTest, FileEditedBetweenLookupsIsReadAnew) {
  writeIni("[S]\nk=1\n");
  TIniFile ini(kResultIni);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
  writeIni("[S]\nk=2\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
}

TEST_F(ProfileTest, MissingFileStaysMissing) {
  for (int run = 0; run < 3; ++run) {
    TIniFile ini(kResultIni);
    EXPECT_EQ(ini.ReadString("Device Name", "Graphic Card", ""), "");
    EXPECT_EQ(ini.ReadString("Copy Folder Path", "", ""), "");
  }
  EXPECT_FALSE(std::filesystem::exists(temp_ / "drives" / "c" / "Result"));
}

}  // namespace
