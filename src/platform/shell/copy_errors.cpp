#include "shell/copy_errors.h"

#include <cerrno>
#include <cstring>

namespace devcollect::shell {
namespace {

std::string lastComponent(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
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
    case ItemStep::UnsupportedType:
      return "이 항목은 복사할 수 없습니다.";
    case ItemStep::TargetReplaced:
      return "복사본을 만드는 폴더를 열 수 없습니다.";
    case ItemStep::IntoDestination:
      return "이 폴더는 복사할 수 없습니다.";
  }
  return "항목을 복사할 수 없습니다.";
}

std::string describeCause(const ItemError& error) {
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
  switch (error.code.value()) {
    case ENOSPC:
      return "디스크 공간이 부족합니다.";
    case EDQUOT:
      return "디스크 할당량을 넘었습니다.";
    case EACCES:
    case EPERM:
      return "접근 권한이 없습니다.";
    case ENOENT:
      return "항목이 없어졌거나 찾을 수 없습니다.";
    case ENAMETOOLONG:
      return "이름이 너무 깁니다: " + lastComponent(error.path) + " (이름은 255바이트까지 쓸 수 있습니다)";
    case EROFS:
      return "읽기 전용 디스크입니다.";
    case EIO:
      return "디스크를 읽거나 쓰는 중에 입출력 오류가 났습니다.";
    case EMFILE:
    case ENFILE:
      return "열린 파일이 너무 많습니다.";
    case ENOMEM:
      return "메모리가 부족합니다.";
    case ELOOP:
      return "심볼릭 링크가 너무 많이 겹쳐 있습니다.";
    case ENOTDIR:
      return "경로의 일부가 폴더가 아닙니다.";
    case EEXIST:
      return "같은 이름의 항목이 이미 있고, 새 이름을 만들 수 없습니다.";
    case EFBIG:
      return "파일이 대상 디스크에 비해 너무 큽니다.";
    case EMLINK:
      return "폴더에 항목이 너무 많습니다.";
    default:
      break;
  }
  return std::string("시스템 오류: ") + std::strerror(error.code.value());
}

}  // namespace devcollect::shell
