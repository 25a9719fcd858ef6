// The copy's messages: every cause, and every system error code that the
// copy's calls can give on the drives stations have, has a Korean sentence
// of its own; none shows the system's English text.

#include "shell/copy_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "support/row_name.h"

namespace {

namespace shell = devcollect::shell;

// What the copy's system calls (open, getdents64, read, write,
// copy_file_range, renameat2, linkat, mkdirat, symlinkat, fchmod, futimens,
// ftruncate, fstatvfs) can answer on a local disk, a USB stick, a FUSE drive
// or a network mount.
constexpr int kCodesTheCopyMeets[] = {
    EPERM,        ENOENT,   EINTR,       EIO,          ENXIO,      EBADF,     EBADMSG,   EAGAIN,    ENOMEM,
    EACCES,       EFAULT,   EBUSY,       EEXIST,       EXDEV,      ENODEV,    ENOTDIR,   EISDIR,    EINVAL,
    ENFILE,       EMFILE,   ETXTBSY,     EFBIG,        ENOSPC,     ESPIPE,    EROFS,     EMLINK,    EDEADLK,
    ENAMETOOLONG, ENOLCK,   ENOSYS,      ENOTEMPTY,    ELOOP,      ENODATA,   ENOLINK,   EOVERFLOW, EILSEQ,
    EOPNOTSUPP,   ENETDOWN, ENETUNREACH, ECONNABORTED, ECONNRESET, ENOTCONN,  ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH,
    ESTALE,       EUCLEAN,  EREMOTEIO,   EDQUOT,       ENOMEDIUM,  ECANCELED,
};

bool hasHangul(const std::string& text) {
  // A syllable of U+AC00..U+D7A3 starts with 0xEA..0xED in UTF-8.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xEA && byte <= 0xED) return true;
  }
  return false;
}

TEST(CopyErrors, EveryCodeTheCopyMeetsHasASentenceOfItsOwn) {
  const std::string unknown = shell::describeErrorCode(100000);
  std::map<std::string, int> seen;
  for (const int code : kCodesTheCopyMeets) {
    const std::string sentence = shell::describeErrorCode(code);
    EXPECT_NE(sentence, unknown) << std::strerror(code) << " has no sentence";
    const auto [at, fresh] = seen.emplace(sentence, code);
    EXPECT_TRUE(fresh) << std::strerror(code) << " says what " << std::strerror(at->second) << " says: " << sentence;
  }
}

TEST(CopyErrors, NoMessageShowsTheSystemsEnglishText) {
  for (int code = 1; code < 200; ++code) {
    const shell::ItemError error{
        shell::ItemStep::WriteTarget, "C:\\Result\\a.txt", {code, std::generic_category()}, {}};
    const std::string cause = shell::describeCause(error);
    EXPECT_TRUE(hasHangul(cause)) << code << ": " << cause;
    EXPECT_EQ(cause.find(std::strerror(code)), std::string::npos) << code << ": " << cause;
  }
  EXPECT_NE(shell::describeErrorCode(100000).find("100000"), std::string::npos) << "an unknown code is named by number";
}

struct CauseRow {
  const char* name;
  shell::ItemStep step;
  int code;
  shell::ErrorDetail detail;
  const char* says;  // a part of the sentence that only this cause has
};

void PrintTo(const CauseRow& row, std::ostream* os) { *os << row.name; }

const CauseRow kCauses[] = {
    {"name_refused", shell::ItemStep::CreateTarget, EINVAL,
     shell::ErrorDetail::because(shell::ItemCause::NameRefused, "쓸 수 없는 문자 ':'"),
     "이 드라이브에는 이 이름을 쓸 수 없습니다: a:b.txt (쓸 수 없는 문자 ':')"},
    {"too_large_for_fat", shell::ItemStep::CreateTarget, EFBIG,
     shell::ErrorDetail::sizes(shell::ItemCause::TooLargeForDrive, 5ull << 30, 0xFFFFFFFFull),
     "가장 큰 파일(4.0 GB (4,294,967,295 바이트))"},
    {"too_large_for_ext4_of_1k_blocks", shell::ItemStep::CreateTarget, EFBIG,
     shell::ErrorDetail::sizes(shell::ItemCause::TooLargeForDrive, 5ull << 40, (4ull << 40) - 1024),
     "파일(5.0 TB (5,497,558,138,880 바이트))이 이 드라이브가 담을 수 있는 가장 큰 파일(4.0 TB (4,398,046,510,080 "
     "바이트))"},
    {"no_room", shell::ItemStep::CreateTarget, ENOSPC,
     shell::ErrorDetail::sizes(shell::ItemCause::NoRoomForFile, 300u << 20, 1000),
     "파일은 300.0 MB (314,572,800 바이트)인데 남은 공간은 1,000 바이트입니다"},
    {"no_inodes", shell::ItemStep::CreateTarget, ENOSPC, shell::ErrorDetail::because(shell::ItemCause::NoEntriesLeft),
     "공간은 남았지만 파일이나 폴더를 더 만들 수 없습니다"},
    {"became_link", shell::ItemStep::OpenSource, ELOOP, shell::ErrorDetail::because(shell::ItemCause::BecameLink),
     "심볼릭 링크로 바뀌었습니다"},
    {"became_folder", shell::ItemStep::OpenSource, EISDIR, shell::ErrorDetail::because(shell::ItemCause::BecameFolder),
     "이 파일이 폴더로 바뀌었습니다"},
    {"became_other", shell::ItemStep::ListFolder, ENOTDIR, shell::ErrorDetail::because(shell::ItemCause::BecameOther),
     "이 폴더가 파일 같은 다른 항목으로 바뀌었습니다"},
    {"links_not_held", shell::ItemStep::CreateTarget, ENOSYS,
     shell::ErrorDetail::because(shell::ItemCause::LinksNotHeld), "심볼릭 링크를 만들 수 없습니다"},
    {"disk_full", shell::ItemStep::WriteTarget, ENOSPC, {}, "디스크 공간이 부족합니다."},
    {"name_too_long", shell::ItemStep::CreateTarget, ENAMETOOLONG, {}, "이름이 너무 깁니다: a:b.txt"},
};

class CopyCauses : public ::testing::TestWithParam<CauseRow> {};

TEST_P(CopyCauses, AreSaidAsTheUserUnderstandsThem) {
  const CauseRow& row = GetParam();
  const shell::ItemError error{row.step, "C:\\Result\\Video\\a:b.txt", {row.code, std::generic_category()}, row.detail};
  EXPECT_NE(shell::describeCause(error).find(row.says), std::string::npos) << shell::describeCause(error);
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyCauses, ::testing::ValuesIn(kCauses), devcollect::testing::RowName());

// A Linux name may hold a backslash; the message names it whole, not the part
// after it that the Windows form of its path would show.
TEST(CopyErrors, NameTheEntryByItsOwnName) {
  shell::ItemError error{shell::ItemStep::CreateTarget,
                         "C:\\Result\\Video\\a\\b.txt",
                         {EINVAL, std::generic_category()},
                         shell::ErrorDetail::because(shell::ItemCause::NameRefused, "쓸 수 없는 문자 '\\'")};
  error.detail.name = "a\\b.txt";
  EXPECT_NE(shell::describeCause(error).find(": a\\b.txt ("), std::string::npos) << shell::describeCause(error);
  error.code = {ENAMETOOLONG, std::generic_category()};
  error.detail =
      shell::ErrorDetail::because(shell::ItemCause::SystemError, "이 드라이브는 이름을 255바이트까지 씁니다");
  error.detail.name = "a\\b.txt";
  EXPECT_EQ(shell::describeCause(error), "이름이 너무 깁니다: a\\b.txt (이 드라이브는 이름을 255바이트까지 씁니다)");
}

TEST(CopyErrors, AFolderThatCannotBeFinishedIsCalledAFolder) {
  EXPECT_EQ(shell::describeStep(shell::ItemStep::FinishFolder), "대상 폴더를 마무리할 수 없습니다.");
  EXPECT_EQ(shell::describeStep(shell::ItemStep::FinishTarget), "대상 파일을 마무리할 수 없습니다.");
}

}  // namespace
