#include "forms/qt/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

std::string sessionBusAddress(const char* address, const char* runtimeDirectory) {
  if (address != nullptr && address[0] != '\0') return {};
  if (runtimeDirectory != nullptr && runtimeDirectory[0] == '/') {
    const std::string userBus = std::string(runtimeDirectory) + "/bus";
    struct stat st {};
    if (stat(userBus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return {};
  }
  // Not a transport that libdbus knows: the connection fails at once, and
  // no bus is looked for or started instead.
  return "disabled:";
}

void useNoBusUnlessTheSessionHasOne() {
  const std::string address =
      sessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}
