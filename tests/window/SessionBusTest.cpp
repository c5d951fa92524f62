// Whether the window's start tells libdbus that there is no session bus: only when it would
// otherwise fork a `dbus-launch` to start one, never over a bus the user has.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/window/Window.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

std::optional<std::string> Address() {
  const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// A listening socket at `path`, as a running bus would have; closed at the end of the test.
class BusSocket {
 public:
  explicit BusSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BusSocket() { ::close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(SessionBusTest, OnlyAMissingBusIsDeclaredAbsent) {
  testsupport::TempDir withBus;
  BusSocket socket((withBus.Path() / "bus").string());
  ASSERT_TRUE(socket.bound());
  testsupport::TempDir withoutBus;
  testsupport::TempDir withAFileNamedBus;
  std::fclose(std::fopen((withAFileNamedBus.Path() / "bus").c_str(), "w"));

  struct Case {
    const char* what;
    std::optional<std::string> address;
    std::optional<std::string> runtimeDir;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a bus named outright", "unix:path=/run/some/bus", withoutBus.Path().string(),
       "unix:path=/run/some/bus"},
      {"the user's bus socket", std::nullopt, withBus.Path().string(), std::nullopt},
      {"a runtime folder with no bus", std::nullopt, withoutBus.Path().string(), "disabled:"},
      {"a file that is not a socket", std::nullopt, withAFileNamedBus.Path().string(), "disabled:"},
      {"no runtime folder", std::nullopt, std::nullopt, "disabled:"},
      {"an empty address", "", std::nullopt, "disabled:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtimeDir);
    engine::LeaveNoSessionBusToStart();
    EXPECT_EQ(Address(), c.expected);
  }
}

}  // namespace
