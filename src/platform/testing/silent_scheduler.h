// Test support: servers on loopback that accept connections (the kernel
// completes them) and never answer.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace platform::testing {

// A socket listening on a free loopback port, which `port` receives; the
// kernel completes the connections made to it until it is accepted from.
inline int LoopbackListener(int& port, int backlog = 16) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(::listen(fd, backlog), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// A server on loopback that takes connections and never answers: a print
// scheduler, or a database server, that hangs.
class SilentScheduler {
 public:
  SilentScheduler() : fd_(LoopbackListener(port_)) {}
  ~SilentScheduler() { ::close(fd_); }
  SilentScheduler(const SilentScheduler&) = delete;
  SilentScheduler& operator=(const SilentScheduler&) = delete;
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  int port_ = 0;
  int fd_;
};

}  // namespace platform::testing
