// PseudoTerminal: a pseudo-terminal pair that stands in for a serial port and the device at its far end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <thread>
#include <unistd.h>

class TPseudoTerminal {
 public:
  int Master = -1;
  std::string SlavePath;  // the "port" that the code under test opens

  TPseudoTerminal() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0 ||
        ::ptsname_r(Master, name, sizeof name) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << errno;
      return;
    }
    SlavePath = name;
  }
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;
  ~TPseudoTerminal() {
    if (Master >= 0) ::close(Master);
  }

  // What the far end receives: up to count bytes, waiting at most 5 s for them.
  std::string ReadMaster(size_t count) const { return ReadWaiting(Master, count); }

  // Up to count bytes of either end, waiting at most 5 s for them.
  static std::string ReadWaiting(int fd, size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 5000) <= 0) break;
      char buffer[256];
      ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  void WriteMaster(std::string_view bytes) const {
    EXPECT_EQ(::write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What the far end receives of count bytes while write runs. Should the port's output stand still (an XOFF
  // obeyed), the far end sends an XON after 5 s, so that the test fails instead of hanging.
  template <typename TWrite>
  std::string ReceiveWhile(size_t count, TWrite write) const {
    std::string got;
    std::thread receiver([&] {
      got = ReadMaster(count);
      if (got.size() < count) WriteMaster("\x11");
    });
    write();
    receiver.join();
    return got;
  }

  // Drops what is on its way in either direction between the port and the far end, so that what one case
  // of a test left behind does not fail the next.
  void Flush(int port) const {
    ::tcflush(port, TCIOFLUSH);
    ::tcflush(Master, TCIOFLUSH);
  }

  // The settings of the port's side, whether or not the port is open.
  termios SlaveSettings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(Master, &t), 0);
    return t;
  }
};

// The bytes first to last, in order.
inline std::string ByteRange(int first, int last) {
  std::string bytes;
  for (int c = first; c <= last; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}
