#pragma once
// The session's message bus, which Qt's bridge to screen readers (AT-SPI)
// connects to. Where a session has none, libdbus starts one of its own
// ("autolaunch"): dbus-launch forks a dbus-daemon that outlives the program
// and writes a file under ~/.dbus. The program writes nothing besides its
// copies and leaves nothing running, so it asks for no bus where the session
// offers none; where the session offers one, Qt connects to it as ever and a
// screen reader reads the program's windows.

#include <string>

// The value for DBUS_SESSION_BUS_ADDRESS given the session's environment:
// empty (leave the environment as it is) when `address` is set, or when
// `runtimeDirectory` (XDG_RUNTIME_DIR) holds the user's bus, a socket named
// "bus", which libdbus finds by itself; otherwise "disabled:", an address
// that libdbus connects to nowhere and that starts nothing.
[[nodiscard]] std::string sessionBusAddress(const char* address, const char* runtimeDirectory);

// Sets DBUS_SESSION_BUS_ADDRESS by sessionBusAddress() for this process.
// Call it before the QApplication is made.
void useNoBusUnlessTheSessionHasOne();
