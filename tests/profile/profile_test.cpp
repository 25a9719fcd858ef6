// The profile reader and TIniFile, against small INI files in a temporary
// drive C.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "paths/windows_path.h"
#include "profile/ini_file.h"
#include "profile/private_profile.h"
#include "support/row_name.h"
#include "support/temp_dir.h"
#include "text/ansi_text.h"

namespace {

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

struct Lookup {
  DWORD count = 0;
  std::string value;
};

Lookup lookUp(const std::string& section, const std::string& key, const char* def = "", DWORD size = 2048) {
  std::string buffer(size + 16, '#');
  Lookup result;
  result.count = GetPrivateProfileStringA(section.c_str(), key.c_str(), def, buffer.data(), size, kResultIni);
  result.value = buffer.substr(0, result.count);
  if (size > 0) {
    EXPECT_EQ(buffer[result.count], '\0') << "the value must end with a zero byte";
  }
  EXPECT_EQ(buffer[size], '#') << "nothing may be written past the buffer";
  return result;
}

std::string hangul(int syllables) {
  std::string s;
  for (int i = 0; i < syllables; ++i) s += ansi("한");
  return s;
}

struct LookupCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at the path
  std::string section;
  std::string key;
  std::string def;
  std::string expected;
};

std::string utf16(const std::string& utf8, bool bigEndian) {
  // Test texts are BMP-only: widen each UTF-8 character to one UTF-16 unit.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    unsigned cp = b;
    std::size_t n = 1;
    if (b >= 0xE0) {
      cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      n = 3;
    } else if (b >= 0xC0) {
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      n = 2;
    }
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    i += n;
  }
  return out;
}

const LookupCase kLookupCases[] = {
    {"plain entry", "[S]\nk=v\n", "S", "k", "", "v"},
    {"section name in other case", "[device name]\nk=v\n", "Device Name", "k", "", "v"},
    {"key in other case", "[S]\nnetwork card=LAN\n", "S", "NetWork Card", "", "LAN"},
    {"blank inside a key matters", "[S]\nMain Board=x\n", "S", "MainBoard", "", ""},
    {"double quotes removed", "[S]\nk=\"Audio B\"\n", "S", "k", "", "Audio B"},
    {"single quotes removed", "[S]\nk='Audio B'\n", "S", "k", "", "Audio B"},
    {"quotes removed once", "[S]\nk=\"\"a\"\"\n", "S", "k", "", "\"a\""},
    {"inner quotes kept", "[S]\nk=\"a\"b\"\n", "S", "k", "", "a\"b"},
    {"different quotes kept", "[S]\nk='a\"\n", "S", "k", "", "'a\""},
    {"lone quote kept", "[S]\nk=\"\n", "S", "k", "", "\""},
    {"two quotes give the empty text", "[S]\nk=''\n", "S", "k", "dflt", ""},
    {"empty value is found, not the default", "[S]\nk=\n", "S", "k", "dflt", ""},
    {"key without '=' gives the default", "[S]\nk\n", "S", "k", "dflt", "dflt"},
    {"key without '=' hides a later entry", "[S]\nk\nk=v\n", "S", "k", "dflt", "dflt"},
    {"first of two equal keys wins", "[S]\nk=1\nK=2\n", "S", "k", "", "1"},
    {"only the first section of a name is searched", "[S]\na=1\n[s]\nb=2\n", "S", "b", "", ""},
    {"lines before the first heading: the empty section", "k=v\n[S]\nk=w\n", "", "k", "", "v"},
    {"entry of the empty key", "[S]\n=v\n", "S", "", "", "v"},
    {"empty key without such entry gives the default", "[S]\nk=v\n", "S", "", "", ""},
    {"CR line ends", "[S]\rk=v\r", "S", "k", "", "v"},
    {"CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "", "v"},
    {"runs of line ends", "[S]\r\r\n\n\rk=v", "S", "k", "", "v"},
    {"last line without line end", "[S]\nk=v", "S", "k", "", "v"},
    {"blanks trimmed everywhere", "\t [ S ] \f\n \v k \t= \x1a v \r\n", "S", "k", "", "v"},
    {"blank lines ignored", "\n\n[S]\n \t \nk=v\n", "S", "k", "", "v"},
    {"text after the heading's ']' ignored", "[S] rest\nk=v\n", "S", "k", "", "v"},
    {"heading name runs to the last ']'", "[a]b]\nk=v\n", "a]b", "k", "", "v"},
    {"'[' without ']' is an ordinary line", "[S]\n[T\nk=v\n", "S", "k", "", "v"},
    {"';' starts no comment", "[S]\n;k=v\n", "S", ";k", "", "v"},
    {"'#' and ';' in a value kept", "[S]\nk=v ;c #d\n", "S", "k", "", "v ;c #d"},
    {"value runs past a second '='", "[S]\nk=a=b\n", "S", "k", "", "a=b"},
    {"backslashes kept", "[S]\nk=D:\\\\Drivers\\Video\\\n", "S", "k", "", "D:\\\\Drivers\\Video\\"},
    {"NUL ends a value", std::string("[S]\nk=ab\0cd\n", 12), "S", "k", "", "ab"},
    {"NUL ends a key", std::string("[S]\nk\0x=v\n", 10), "S", "k", "", "v"},
    {"NUL ends neither line nor file", std::string("[S]\na=1\0\nb=2\n", 13), "S", "b", "", "2"},
    {"section and key arguments trimmed", "[S]\nk=v\n", " \tS ", "\tk ", "", "v"},
    {"default loses its trailing spaces", "[S]\n", "S", "k", "d  ", "d"},
    {"no such section", "[S]\nk=v\n", "T", "k", "dflt", "dflt"},
    {"no file", std::nullopt, "S", "k", "dflt", "dflt"},
    {"CP949 value as it stands", "[S]\nk=" + ansi("그래픽 카드") + "\n", "S", "k", "", ansi("그래픽 카드")},
    {"CP949 key matched with ASCII folded", "[S]\n" + ansi("한") + "A=v\n", "S", ansi("한") + "a", "", "v"},
    {"CP949 second byte never folded", "[S]\n\x81\x41=v\n", "S", "\x81\x61", "dflt", "dflt"},
    {"CP949 second byte as written", "[S]\n\x81\x41=v\n", "S", "\x81\x41", "dflt", "v"},
    {"UTF-8 with mark: value in CP949", "\xEF\xBB\xBF[S]\nk=그래픽\n", "S", "k", "", ansi("그래픽")},
    {"UTF-8 with mark: Hangul names", "\xEF\xBB\xBF[경로]\n비디오=D:\\v\n", ansi("경로"), ansi("비디오"), "", "D:\\v"},
    {"UTF-8 without mark", "[S]\nk=한글\n", "S", "k", "", ansi("한글")},
    {"UTF-8 character without CP949 form", "[S]\nk=a\xF0\x9F\x98\x80z\n", "S", "k", "", "a?z"},
    {"UTF-16 LE with mark", utf16("[경로]\r\nk=소리\r\n", false), ansi("경로"), "K", "", ansi("소리")},
    {"UTF-16 BE with mark", utf16("[S]\nk=소리", true), "s", "k", "", ansi("소리")},
    {"quotes removed in a Unicode file", "\xEF\xBB\xBF[S]\nk='소리'\n", "S", "k", "", ansi("소리")},
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupTable : public ProfileTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupTable, GivesTheValueOrTheDefault) {
  const LookupCase& c = GetParam();
  if (c.file) writeIni(*c.file);
  const Lookup got = lookUp(c.section, c.key, c.def.c_str());
  EXPECT_EQ(got.value, c.expected);
  EXPECT_EQ(got.count, c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(Rules, LookupTable, ::testing::ValuesIn(kLookupCases), devcollect::testing::RowName());

struct CutCase {
  const char* name;
  std::string value;
  DWORD size;
  std::size_t expectedCount;
};

const CutCase kCutCases[] = {
    {"2047 bytes come back whole", std::string(2047, 'x'), 2048, 2047},
    {"2048 bytes are cut to 2047", std::string(2048, 'x'), 2048, 2047},
    {"a long value is cut to 2047", std::string(5000, 'x'), 2048, 2047},
    {"Hangul that fits exactly", "a" + hangul(1023), 2048, 2047},
    {"cut inside a Hangul syllable drops its lead byte", "ab" + hangul(1023), 2048, 2046},
    {"cut between two syllables", hangul(1100), 2048, 2046},
    {"buffer of one byte", "value", 1, 0},
    {"small buffer", "value", 4, 3},
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutTable : public ProfileTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTable, KeepsWholeCharactersWithinTheBuffer) {
  const CutCase& c = GetParam();
  writeIni("[S]\nk=" + c.value + "\n");
  const Lookup got = lookUp("S", "k", "", c.size);
  EXPECT_EQ(got.count, c.expectedCount);
  EXPECT_EQ(got.value, c.value.substr(0, c.expectedCount));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CutTable, ::testing::ValuesIn(kCutCases), devcollect::testing::RowName());

TEST_F(ProfileTest, DefaultIsCutLikeAValue) {
  const std::string longDefault = "a" + hangul(1100);
  const Lookup got = lookUp("S", "k", longDefault.c_str());
  EXPECT_EQ(got.count, 2047u);
  EXPECT_EQ(got.value, longDefault.substr(0, 2047));
}

TEST_F(ProfileTest, ZeroSizeOrNullBufferWritesNothing) {
  writeIni("[S]\nk=v\n");
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, 0, kResultIni), 0u);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", nullptr, 4, kResultIni), 0u);
}

TEST_F(ProfileTest, UnreadablePlacesGiveTheDefault) {
  std::filesystem::create_directories(iniPath());  // a folder where the file should be
  EXPECT_EQ(lookUp("S", "k", "dflt").value, "dflt");
  std::filesystem::remove(iniPath());
  ASSERT_EQ(mkfifo(iniPath().c_str(), 0600), 0);  // must not block
  EXPECT_EQ(lookUp("S", "k", "dflt").value, "dflt");
  std::filesystem::remove(iniPath());
  writeIni("[S]\nk=v\n");
  std::filesystem::permissions(iniPath(), std::filesystem::perms::none);
  if (geteuid() != 0) {
    EXPECT_EQ(lookUp("S", "k", "dflt").value, "dflt");
  }
}

TEST_F(ProfileTest, DriveLetterAndNamesMatchWithoutRegardToCase) {
  writeFile(temp_ / "drives" / "c" / "result" / "12345678" / "12345678.INI", "[S]\nk=v\n");
  EXPECT_EQ(lookUp("S", "k").value, "v");
}

TEST_F(ProfileTest, ListingForms) {
  writeIni("x=1\n[A]\nk1=v\nk2\n[B]\n[a]\nk3=w\n");
  std::array<char, 64> buffer{};
  DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "", buffer.data(), 64, kResultIni);
  EXPECT_EQ(std::string(buffer.data(), n + 1), std::string("A\0B\0\0", 5));
  n = GetPrivateProfileStringA("a", nullptr, "", buffer.data(), 64, kResultIni);
  EXPECT_EQ(std::string(buffer.data(), n + 1), std::string("k1\0k2\0\0", 7));
  n = GetPrivateProfileStringA("A", nullptr, "", buffer.data(), 5, kResultIni);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(buffer.data(), 5), std::string("k1\0\0\0", 5));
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
