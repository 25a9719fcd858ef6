/*
 * Turns a failed copy step into Korean sentences for the user: describeStep says what failed,
 * describeCause says why. The cause is looked for from the most specific source to the least: the
 * step itself, then the cause recorded in the error's detail, then the bare errno value, which
 * describeErrorCode looks up in a constant table. Sizes and names are formatted by small helpers
 * on the way. Nothing here keeps state, so threads can call these functions at the same time on
 * errors of their own.
 */
#include "shell/copy_errors.h"

#include <cerrno>
#include <cstdio>

namespace devcollect::shell {
namespace {

// The entry's name: as the copy knows it, else the last part of the path.
std::string nameOf(const ItemError& error) {
  if (!error.detail.name.empty()) return error.detail.name;
  // Both separators count, since the path may be in drive letter form or a Linux path:
  // "Z:\docs\a.txt" has its last separator at 7 and gives "a.txt". A path without one is returned
  // whole.
  const std::size_t separator = error.path.find_last_of("\\/");
  return separator == std::string::npos ? error.path : error.path.substr(separator + 1);
}

// One row of the errno table. The lookup takes the first row that matches, so a second row for the
// same value would never be shown.
struct CodeSentence {
  int code;
  const char* sentence;
};

// Every code that a copy's system calls can give on a local disk, a USB
// stick, a FUSE drive or a network mount, as a user understands it. The
// name-too-long sentence is completed with the name (describeCause).
constexpr CodeSentence kCodeSentences[] = {
    {EPERM, "이 드라이브나 시스템이 이 작업을 허용하지 않습니다."},
    {ENOENT, "항목이 없어졌거나 찾을 수 없습니다."},
    {EINTR, "작업이 도중에 중단되었습니다."},
    {EIO, "디스크를 읽거나 쓰는 중에 입출력 오류가 났습니다."},
    {ENXIO, "장치가 없거나 연결이 끊어졌습니다."},
    {EBADF, "열려 있던 파일을 더 쓸 수 없습니다."},
    {EBADMSG, "원격 드라이브가 알아들을 수 없는 응답을 보냈습니다 (이름이나 경로가 너무 길 수 있습니다)."},
    {EAGAIN, "시스템 자원이 잠시 부족합니다."},
    {ENOMEM, "메모리가 부족합니다."},
    {EACCES, "접근 권한이 없습니다."},
    {EFAULT, "프로그램 내부 오류로 주소가 잘못되었습니다."},
    {EBUSY, "다른 프로그램이 사용하고 있습니다."},
    {EEXIST, "같은 이름의 항목이 이미 있고, 새 이름을 만들 수 없습니다."},
    {EXDEV, "다른 드라이브 사이에서는 할 수 없는 작업입니다."},
    {ENODEV, "이 장치에서는 할 수 없는 작업입니다."},
    {ENOTDIR, "경로의 일부가 폴더가 아닙니다."},
    {EISDIR, "파일이 있어야 할 곳에 폴더가 있습니다."},
    {EINVAL, "이 드라이브가 받아들이지 않는 요청입니다."},
    {ENFILE, "시스템 전체에 열린 파일이 너무 많습니다."},
    {EMFILE, "이 프로그램이 연 파일이 너무 많습니다."},
    {ETXTBSY, "실행 중인 프로그램 파일이라 쓸 수 없습니다."},
    {EFBIG, "파일이 대상 드라이브에 비해 너무 큽니다."},
    {ENOSPC, "디스크 공간이 부족합니다."},
    {ESPIPE, "처음부터 차례로만 읽을 수 있는 항목입니다."},
    {EROFS, "읽기 전용 드라이브입니다."},
    {EMLINK, "폴더에 항목이 너무 많습니다."},
    {EDEADLK, "파일 잠금이 서로 얽혔습니다."},
    {ENAMETOOLONG, "이름이 너무 깁니다."},
    {ENOLCK, "파일을 잠글 수 없습니다."},
    {ENOSYS, "이 드라이브가 지원하지 않는 작업입니다."},
    {ENOTEMPTY, "폴더가 비어 있지 않습니다."},
    {ELOOP, "심볼릭 링크가 너무 여러 번 이어지거나 서로를 가리킵니다."},
    {ENODATA, "읽을 데이터가 없습니다."},
    {ENOLINK, "원격 드라이브와의 연결이 끊어졌습니다."},
    {EOVERFLOW, "값이 너무 커서 다룰 수 없습니다."},
    {EILSEQ, "이름의 문자를 이 드라이브의 문자 코드로 바꿀 수 없습니다."},
    {EOPNOTSUPP, "이 드라이브가 지원하지 않는 기능입니다."},
    {ENETDOWN, "네트워크가 꺼져 있습니다."},
    {ENETUNREACH, "네트워크에 닿을 수 없습니다."},
    {ECONNABORTED, "드라이브와의 연결이 도중에 끊어졌습니다 (드라이버가 멈췄거나 네트워크가 끊겼습니다)."},
    {ECONNRESET, "상대 컴퓨터가 네트워크 연결을 끊었습니다."},
    {ENOTCONN, "드라이브와의 연결이 끊어졌습니다 (분리되었거나 드라이버가 멈췄습니다)."},
    {ETIMEDOUT, "드라이브가 제때 응답하지 않았습니다."},
    {EHOSTDOWN, "상대 컴퓨터가 꺼져 있습니다."},
    {EHOSTUNREACH, "상대 컴퓨터에 닿을 수 없습니다."},
    {ESTALE, "원격 드라이브의 항목이 바뀌어 더 쓸 수 없습니다."},
    {EUCLEAN, "드라이브의 파일 시스템이 손상되었습니다. 디스크 검사가 필요합니다."},
    {EREMOTEIO, "원격 드라이브에서 입출력 오류가 났습니다."},
    {EDQUOT, "디스크 할당량을 넘었습니다."},
    {ENOMEDIUM, "드라이브에 매체가 없습니다 (USB 메모리가 빠졌을 수 있습니다)."},
    {ECANCELED, "작업이 취소되었습니다."},
};

std::string withThousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Goes from right to left, so that an inserted comma does not shift the positions still to come:
  // 1234567 has 7 digits and gets commas at 4 and then 1, giving 1,234,567. The test at > 0 keeps
  // a comma off the front of a number such as 123.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

}  // namespace

std::string describeStep(ItemStep step) {
  switch (step) {
    case ItemStep::OpenSource:
      return "원본 항목을 열 수 없습니다.";
    case ItemStep::ListFolder:
      return "폴더의 내용을 읽을 수 없습니다.";
    case ItemStep::ReadSource:
      return "원본 파일을 읽을 수 없습니다.";
    case ItemStep::CreateTarget:
      return "대상 항목을 만들 수 없습니다.";
    case ItemStep::WriteTarget:
      return "대상 파일에 쓸 수 없습니다.";
    case ItemStep::FinishTarget:
      return "대상 파일을 마무리할 수 없습니다.";
    case ItemStep::FinishFolder:
      return "대상 폴더를 마무리할 수 없습니다.";
    case ItemStep::UnsupportedType:
      return "이 항목은 복사할 수 없습니다.";
    case ItemStep::TargetReplaced:
      return "복사본을 만드는 폴더를 열 수 없습니다.";
    case ItemStep::IntoDestination:
      return "이 폴더는 복사할 수 없습니다.";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // check enum switches can warn when a new step lacks its sentence.
  return "항목을 복사할 수 없습니다.";
}

// Below 1 MiB only the exact byte count is given. From there on a rounded amount in steps of 1024
// comes first: 1610612736 bytes are 1536 MB, so one step makes "1.5 GB (1,610,612,736 바이트)". TB is
// the last unit, and larger amounts stay in it.
std::string describeSize(std::uint64_t bytes) {
  constexpr std::uint64_t kKilobyte = 1024;
  if (bytes < kKilobyte * kKilobyte) return withThousands(bytes) + " 바이트";
  const char* unit = "MB";
  double amount = static_cast<double>(bytes) / static_cast<double>(kKilobyte * kKilobyte);
  for (const char* larger : {"GB", "TB"}) {
    if (amount < static_cast<double>(kKilobyte)) break;
    unit = larger;
    amount /= static_cast<double>(kKilobyte);
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f %s", amount, unit);
  return std::string(shown) + " (" + withThousands(bytes) + " 바이트)";
}

std::string describeErrorCode(int code) {
  for (const CodeSentence& row : kCodeSentences) {
    if (row.code == code) return row.sentence;
  }
  return "시스템 오류가 났습니다 (오류 번호 " + std::to_string(code) + ").";
}

std::string describeCause(const ItemError& error) {
  // These three steps explain themselves, so their sentence wins over whatever code or detail the
  // error carries.
  switch (error.step) {
    case ItemStep::UnsupportedType:
      return "장치, 파이프(FIFO), 소켓은 파일이 아니므로 복사할 수 없습니다.";
    case ItemStep::TargetReplaced:
      return "복사하는 동안 다른 항목이 그 자리에 놓였습니다.";
    case ItemStep::IntoDestination:
      return "복사본이 만들어지는 폴더이므로 그 안으로 다시 복사할 수 없습니다.";
    default:
      break;
  }
  const ErrorDetail& detail = error.detail;
  switch (detail.cause) {
    case ItemCause::NameRefused:
      return "이 드라이브에는 이 이름을 쓸 수 없습니다: " + nameOf(error) + " (" + detail.what + ")";
    case ItemCause::TooLargeForDrive:
      return "파일(" + describeSize(detail.needed) + ")이 이 드라이브가 담을 수 있는 가장 큰 파일(" +
             describeSize(detail.available) + ")보다 큽니다.";
    case ItemCause::NoRoomForFile:
      return "디스크 공간이 부족합니다: 파일은 " + describeSize(detail.needed) + "인데 남은 공간은 " +
             describeSize(detail.available) + "입니다.";
    case ItemCause::NoEntriesLeft:
      return "드라이브에 공간은 남았지만 파일이나 폴더를 더 만들 수 없습니다 (만들 수 있는 항목 수에 이르렀습니다).";
    case ItemCause::BecameLink:
      return "복사하는 동안 이 항목이 심볼릭 링크로 바뀌었습니다.";
    case ItemCause::BecameFolder:
      return "복사하는 동안 이 파일이 폴더로 바뀌었습니다.";
    case ItemCause::BecameOther:
      return "복사하는 동안 이 폴더가 파일 같은 다른 항목으로 바뀌었습니다.";
    case ItemCause::LinksNotHeld:
      return "이 드라이브에는 심볼릭 링크를 만들 수 없습니다.";
    case ItemCause::SystemError:
      break;
  }
  // Only SystemError gets here, where the errno value is all that is known of the cause.
  const int code = error.code.value();
  // Handled ahead of the table, whose row for this code can name neither the entry nor the limit.
  // A limit given in detail.what takes precedence over the general 255 bytes.
  if (code == ENAMETOOLONG) {
    return "이름이 너무 깁니다: " + nameOf(error) + " (" +
           (detail.what.empty() ? std::string("이름은 255바이트까지 쓸 수 있습니다") : detail.what) + ")";
  }
  return describeErrorCode(code);
}

}  // namespace devcollect::shell
