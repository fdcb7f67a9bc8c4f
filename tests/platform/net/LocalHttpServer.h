// python3 -m http.server on 127.0.0.1 serving a folder, on a free port, started by the
// constructor (returns once it accepts connections) and stopped by the destructor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <string>
#include <thread>

// Runs a python3 web server as a child process for as long as the object lives. The constructor
// picks a port with FreePort, starts the process in the folder and polls with Accepts; nothing is
// thrown when that fails, so callers check Running() before they use Base().
class LocalHttpServer {
 public:
  explicit LocalHttpServer(const std::string& folder) : port_(FreePort()) {
    server_.setWorkingDirectory(QString::fromStdString(folder));
    server_.start("python3", {"-m", "http.server", QString::number(port_), "--bind", "127.0.0.1"});
    // Up to 1000 tries with 10 ms between them give python3 about 10 seconds to start listening; a
    // started process doesn't accept connections at once.
    if (server_.waitForStarted(10000))
      for (int i = 0; i < 1000 && !Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~LocalHttpServer() {
    server_.kill();
    server_.waitForFinished(10000);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  bool Running() const { return Accepts(port_); }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // A port nothing listens on (just now).
  static int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0 here, which makes the kernel choose a free port; getsockname then reads
    // it back.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
  }
  static bool Accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

 private:
  int port_;
  QProcess server_;
};
