// HTTP GET into a file against python3's http.server on 127.0.0.1, started and stopped here.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/Http.h"

namespace fs = std::filesystem;

namespace {

int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path().toStdString();
    fs::create_directories(fs::path(root_) / "www" / "pub" / "quillon");
    fs::create_directories(fs::path(root_) / "out");
    port_ = FreePort();
    server_.setWorkingDirectory(QString::fromStdString(root_ + "/www"));
    server_.start("python3", {"-m", "http.server", QString::number(port_), "--bind", "127.0.0.1"});
    ASSERT_TRUE(server_.waitForStarted(10000));
    for (int i = 0; i < 1000 && !Accepts(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Accepts(port_));
  }
  void TearDown() override {
    server_.kill();
    server_.waitForFinished(10000);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  fs::path Served(const std::string& name) const { return fs::path(root_) / "www" / "pub" / "quillon" / name; }
  fs::path Out(const std::string& name) const { return fs::path(root_) / "out" / name; }

  QTemporaryDir dir_;
  std::string root_;
  int port_ = 0;
  QProcess server_;
};

}  // namespace

TEST_F(HttpTest, GetWritesTheBodyAndReportsProgress) {
  std::string body(300000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  std::ofstream(Served("DataStru.txt"), std::ios::binary) << body;
  std::ofstream(Out("DataStru.txt")) << "old";
  int64_t last = 0;
  auto r = net::HttpGetFile(Url("/pub/quillon/DataStru.txt"), Out("DataStru.txt").string(),
                            [&](int64_t done, int64_t) {
                              EXPECT_GE(done, last);
                              last = done;
                              return true;
                            });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.size, static_cast<int64_t>(body.size()));
  EXPECT_EQ(last, static_cast<int64_t>(body.size()));
  EXPECT_EQ(ReadAll(Out("DataStru.txt")), body);
  EXPECT_FALSE(fs::exists(Out("DataStru.txt.part")));
}

// A missing file, an aborted transfer and a refused connection leave the target as it was.
TEST_F(HttpTest, FailuresLeaveTheTargetAsItWas) {
  std::ofstream(Served("Rmny.DB"), std::ios::binary) << std::string(200000, 'r');
  std::ofstream(Out("x")) << "old";
  struct Case {
    const char* what;
    std::string url;
    net::HttpProgress progress;
  };
  const int closedPort = FreePort();
  const Case cases[] = {
      {"missing", Url("/pub/quillon/none.txt"), {}},
      {"aborted", Url("/pub/quillon/Rmny.DB"), [](int64_t done, int64_t) { return done == 0; }},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", {}},
  };
  for (const Case& c : cases) {
    auto r = net::HttpGetFile(c.url, Out("x").string(), c.progress, 10);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_EQ(ReadAll(Out("x")), "old") << c.what;
    EXPECT_FALSE(fs::exists(Out("x.part"))) << c.what;
  }
  EXPECT_EQ(net::HttpGetFile(Url("/pub/quillon/none.txt"), Out("x").string()).status, 404);
}
