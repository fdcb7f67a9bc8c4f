/*
 * Pins the line WriteLog appends to log.txt in the current folder, and how CompareVersion orders
 * dotted version texts. The line takes CoName and the clock from program-wide state, so the
 * fixture fixes both and moves into a temporary folder before a test compares the file byte for
 * byte in Big5.
 */
#include <gtest/gtest.h>

#include "foundation/Util_Fun.h"
#include "platform/codec/Big5.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    // Shows up in the log line as 1090624--09:05:07, the year being 2020 - 1911 = 109.
    SetUtilClock([] { return QDateTime(QDate(2020, 6, 24), QTime(9, 5, 7)); });
    YmdType = "C";
    ufo.StartUp();
    CoName = "甲";
  }
  // The old folder is restored before dir_ is destroyed, since that deletes the folder the test
  // ran in.
  void TearDown() override {
    QDir::setCurrent(previous_);
    SetUtilClock(nullptr);
    CoName.clear();
  }
  // A file that is missing or does not open reads as empty.
  QByteArray ReadLog() {
    QFile f(dir_.filePath("log.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
  QString previous_;
};

}  // namespace

TEST_F(Log, FirstLineCreatesTheFileAndTheNextAppends) {
  EXPECT_FALSE(QFile::exists(dir_.filePath("log.txt")));
  WriteLog("abc");
  const std::string first = codec::Utf8ToBig5("甲-- 1090624--09:05:07:abc") + "\r\n";
  EXPECT_EQ(ReadLog().toStdString(), first);
  EXPECT_EQ(ReadLog().left(2).toStdString(), "\xA5\xD2");  // 甲 in Big5

  SetToday(".", "C");  // the log line still carries the compact date
  WriteLog("會計更新顯示欄位 許");
  EXPECT_EQ(ReadLog().toStdString(), first + codec::Utf8ToBig5("甲-- 1090624--09:05:07:會計更新顯示欄位 許") + "\r\n");
}

TEST_F(Log, ALogThatCannotBeWrittenIsSilentlyLost) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("log.txt"));  // a folder in the way
  EXPECT_NO_THROW(WriteLog("lost"));
  EXPECT_TRUE(QFileInfo(dir_.filePath("log.txt")).isDir());
}

TEST(Versions, CompareVersion) {
  // A missing part ranks below a 0 (2.1 before 2.1.0), empty parts are skipped (2..1 equals 2.1)
  // and x counts as 0.
  struct Case { const char *a, *b; int result; } cases[] = {
      {"2.1.5", "", 1}, {"", "2.1.5", -1}, {"", "", 0}, {"2.1", "2.1.0", -1}, {"2.1.0", "2.1", 1},
      {"2.10", "2.9", 1}, {"2.9", "2.10", -1}, {"2..1", "2.1", 0}, {"2.1", "2.1", 0}, {"3", "2.99.99", 1},
      {"2.x", "2.0", 0}, {"1.2.3.4.5.6.7.8.9.10.11", "1.2.3.4.5.6.7.8.9.10.12", 0},  // at most 10 parts
      {".1.", "1", 0}, {"10.0.1", "9.9.9", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
}
