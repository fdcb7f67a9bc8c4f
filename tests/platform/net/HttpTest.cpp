// HTTP GET into a file against python3's http.server on 127.0.0.1, started and stopped here.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "LocalHttpServer.h"
#include "platform/net/Http.h"

namespace fs = std::filesystem;

namespace {

// Runs net::HttpGetFile against a real server and checks both the result it returns and what is
// left on disk. Each test gets a fresh temporary folder: files put under www are what the server
// hands out, files under out are download targets. SetUp makes the folders first and then starts
// the server, which runs with www as its working directory.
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
    server_ = std::make_unique<LocalHttpServer>(root_ + "/www");
    ASSERT_TRUE(server_->Running());
  }
  std::string Url(const std::string& path) const { return server_->Base() + path; }
  fs::path Served(const std::string& name) const { return fs::path(root_) / "www" / "pub" / "quillon" / name; }
  fs::path Out(const std::string& name) const { return fs::path(root_) / "out" / name; }

  // Declared ahead of server_ so that it is destroyed after it: the server process has stopped
  // before its folder is removed.
  QTemporaryDir dir_;
  std::string root_;
  std::unique_ptr<LocalHttpServer> server_;
};

}  // namespace

TEST_F(HttpTest, GetWritesTheBodyAndReportsProgress) {
  std::string body(300000, '\0');
  // Steps of 7 go through all 256 byte values, among them zero, CR and LF, so a body cut at a zero
  // byte or with changed line ends would differ.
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
  const int closedPort = LocalHttpServer::FreePort();
  // The aborted case lets a call with 0 bytes done pass and answers false on the first call that
  // reports data, so the transfer has begun when it is stopped.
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
  // The status is still filled in when the download fails.
  EXPECT_EQ(net::HttpGetFile(Url("/pub/quillon/none.txt"), Out("x").string()).status, 404);
}
