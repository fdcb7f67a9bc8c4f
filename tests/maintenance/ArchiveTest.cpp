// The backups on real folders: archive names by rotation, archives read back by python3's
// zipfile, the database inside (and in the snapshot) checked by the sqlite3 tool with the
// collation extension while another process posts; stops and failures leave what was there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "maintenance/Archive.h"
#include "platform/db/Db.h"
#include "tests/fixtures/DataFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::pair<int, std::string> Run(const QString& program, const QStringList& args, const std::string& input = "") {
  QProcess p;
  p.start(program, args);
  p.write(input.c_str());
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(120000));
  return {p.exitCode(), p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString()};
}

std::string SqliteCheck(const fs::path& file, const std::string& sql = "PRAGMA integrity_check;\n") {
  const std::string script = std::string(".load ") + QUILLON_BUILD_DIR + "/libquillon_big5\n" + sql;
  auto r = Run("sqlite3", {"-batch", "-bail", QString::fromStdString(file.string())}, script);
  EXPECT_EQ(r.first, 0) << r.second;
  return r.second;
}

// Lists the archive as python3's zipfile reads it: one line per entry "name|method|flags|size",
// after "testzip:" and the first bad member (None when clean); extracts into outDir.
std::string ReadZip(const fs::path& archive, const fs::path& outDir) {
  const char* script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print('testzip:', z.testzip())\n"
      "for i in z.infolist():\n"
      "    print('%s|%d|%d|%d' % (i.filename, i.compress_type, i.flag_bits & 0x800, i.file_size))\n"
      "z.extractall(sys.argv[2])\n";
  auto r = Run("python3", {"-c", script, QString::fromStdString(archive.string()), QString::fromStdString(outDir.string())});
  EXPECT_EQ(r.first, 0) << r.second;
  return r.second;
}

// Every path under folder but a journal, which comes and goes with each commit of a writer.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> s;
  for (auto& e : fs::recursive_directory_iterator(folder))
    if (!e.path().string().ends_with("-journal")) s.insert(fs::relative(e.path(), folder).generic_string());
  return s;
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> s;
  for (auto& e : fs::directory_iterator(folder)) s.insert(e.path().filename().string());
  return s;
}

// A child process inserting rows 1, 2, 3, ... into Poster, one commit each, until stop exists.
class Poster {
 public:
  Poster(const std::string& folder) : stop_(folder + "/../poster.stop") {
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      bool ok = true;
      try {
        db::Session s("poster");
        db::Database& d = s.AddDatabase("p", folder);
        for (int64_t n = 1; !fs::exists(stop_); ++n) d.ExecDirect("INSERT INTO Poster VALUES (?)", {db::Value(n)});
      } catch (...) {
        ok = false;
      }
      _exit(ok ? 0 : 1);
    }
  }
  // Ends the child; true when every insert of it succeeded.
  bool Stop() {
    std::ofstream(stop_).put('x');
    int status = 0;
    waitpid(pid_, &status, 0);
    fs::remove(stop_);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  std::string stop_;
  pid_t pid_ = -1;
};

int64_t PosterRows(db::Database& d) {
  db::Query q(d, "select count(*) as n from Poster");
  q.Open();
  return q.FieldByName("n").AsInteger();
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Data().ExecDirect("CREATE TABLE Poster(n INTEGER PRIMARY KEY)");
    WriteFile(data() / "DataStru.txt", "object Table: Ac\n");
    WriteFile(data() / "Old.DB", "a table file of old");
    WriteFile(data() / "memo.MB", "memo");
    WriteFile(data() / "子目錄" / "筆記.TXT", "中文");
    WriteFile(data() / "子目錄" / "deep" / "x.gdb", "gdb");
    WriteFile(data() / "program.exe", "not archived");
    fs::create_directories(data() / "空的");
    backupDir_ = fs::path(folder_.Root) / "Backup";
    fs::create_directories(backupDir_);
  }
  fs::path data() const { return folder_.DataDir; }
  DataFolder folder_;
  fs::path backupDir_;
};

}  // namespace

TEST(ArchiveNames, SuffixFolderAndSnapshotNames) {
  struct Case {
    const char* term;
    QDate date;
    const char* suffix;
  };
  const Case cases[] = {
      {"Year", QDate(2020, 6, 24), "06.24"},  {"Year", QDate(2021, 1, 3), "01.03"},
      {"Month", QDate(2020, 6, 24), "24"},    {"Month", QDate(2020, 6, 5), "05"},
      {"Week", QDate(2020, 6, 24), "4"},      {"", QDate(2020, 6, 21), "1"},  // Sunday
      {"year", QDate(2020, 6, 27), "7"},                                       // Saturday
  };
  for (const Case& c : cases)
    EXPECT_EQ(backup::ArchiveSuffix(c.term, c.date), c.suffix) << c.term << " " << c.date.toString().toStdString();

  EXPECT_EQ(backup::DefaultBackupFolder("/home/u/Acc/Data"), "/home/u/Acc/Backup");
  EXPECT_EQ(backup::DefaultBackupFolder("/Data/Acc/Data"), "/Backup/Acc/Backup");
  EXPECT_EQ(backup::DefaultBackupFolder("/home/u/acc"), "/home/u/acc");

  const QDateTime when(QDate(2020, 6, 24), QTime(14, 5, 33));
  EXPECT_EQ(backup::SnapshotName(when, "C"), "109.06.24_14_05_33");
  EXPECT_EQ(backup::SnapshotName(when, "U"), "2020.06.24_14_05_33");
  EXPECT_EQ(backup::SnapshotName(QDateTime(QDate(2020, 1, 2), QTime(9, 0, 0)), "C"), "109.01.02_09_00_00");
}

// The archive while another process posts: a clean ZIP of deflated entries with relative
// UTF-8 names, empty folders as entries, the patterns' files only, and a database that is one
// committed state; the data folder keeps its files and nothing temporary stays.
TEST_F(ArchiveTest, ArchiveReadsBackWhileAnotherProcessPosts) {
  // Enough pages that the copy runs in several steps while the child posts.
  folder_.Data().ExecDirect("CREATE TABLE Filler(x BLOB)");
  folder_.Data().ExecDirect(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
      "INSERT INTO Filler SELECT randomblob(4000) FROM n");
  Poster poster(folder_.DataDir);
  for (int i = 0; i < 2000 && PosterRows(folder_.Data()) < 20; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int64_t before = PosterRows(folder_.Data());
  ASSERT_GE(before, 20);
  const auto namesBefore = Names(data());

  backup::Job job;
  std::vector<int> seen;
  std::vector<std::string> messages;
  job.progress = [&](int p) { seen.push_back(p); };
  job.message = [&](const std::string& m) { messages.push_back(m); };
  const fs::path archive = backupDir_ / "data06.24.kvb";
  ASSERT_TRUE(backup::ArchiveFolder(folder_.DataDir, archive.string(), job));
  EXPECT_TRUE(poster.Stop());
  const int64_t after = PosterRows(folder_.Data());

  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "quillon.sqlite"), messages.end());
  EXPECT_EQ(Names(data()), namesBefore);
  EXPECT_EQ(Listing(backupDir_), std::set<std::string>{"data06.24.kvb"});

  const fs::path out = fs::path(folder_.Root) / "out";
  const std::string listing = ReadZip(archive, out);
  EXPECT_EQ(listing.substr(0, listing.find('\n')), "testzip: None");
  std::set<std::string> names;
  std::istringstream lines(listing.substr(listing.find('\n') + 1));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream parts(line);
    for (std::string x; std::getline(parts, x, '|');) f.push_back(x);
    ASSERT_EQ(f.size(), 4u) << line;
    names.insert(f[0]);
    EXPECT_NE(f[0][0], '/') << f[0];
    if (f[0].back() != '/' && f[3] != "0") {
      EXPECT_EQ(f[1], "8") << f[0] << " is not deflated";
    }
    const bool ascii = std::all_of(f[0].begin(), f[0].end(), [](unsigned char c) { return c < 0x80; });
    if (!ascii) {
      EXPECT_EQ(f[2], "2048") << f[0] << " is not marked UTF-8";
    }
  }
  const std::set<std::string> expected = {"DataStru.txt", "Old.DB",        "memo.MB",
                                          "quillon.sqlite", "子目錄/",      "子目錄/deep/",
                                          "子目錄/deep/x.gdb", "子目錄/筆記.TXT", "空的/"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ReadAll(out / "子目錄" / "筆記.TXT"), "中文");
  EXPECT_TRUE(fs::is_directory(out / "空的"));

  const fs::path copy = out / "quillon.sqlite";
  EXPECT_EQ(SqliteCheck(copy), "ok\n");
  const std::string counted = SqliteCheck(copy, "SELECT count(*) || '|' || max(n) FROM Poster;\n");
  const int64_t rows = std::stoll(counted);
  EXPECT_EQ(counted, std::to_string(rows) + "|" + std::to_string(rows) + "\n");
  EXPECT_GE(rows, before);
  EXPECT_LE(rows, after);
  EXPECT_EQ(SqliteCheck(copy, "SELECT count(*) FROM \"Ac\";\n"), "0\n");
}

// A stop in the database copy or in the compression, and a failure, each leave the earlier
// archive byte for byte and no temporary file.
TEST_F(ArchiveTest, StopOrFailureKeepsTheEarlierArchive) {
  std::string noise(6 << 20, '\0');
  std::mt19937 rng(7);
  for (char& c : noise) c = static_cast<char>(rng());
  WriteFile(data() / "noise.txt", noise);
  const fs::path archive = backupDir_ / "data24.kvb";
  const std::string old = "the archive of yesterday";
  WriteFile(archive, old);

  struct Case {
    const char* what;
    int stopAt;  // percent at which Stop is pressed
  };
  for (const Case c : {Case{"at the start", 0}, Case{"in the compression", 60}}) {
    backup::Job job;
    bool stopped = false;
    job.progress = [&](int p) {
      if (p >= c.stopAt && !stopped) stopped = true, job.stop = true;
    };
    EXPECT_FALSE(backup::ArchiveFolder(folder_.DataDir, archive.string(), job)) << c.what;
    EXPECT_TRUE(stopped) << c.what;
    EXPECT_EQ(ReadAll(archive), old) << c.what;
    EXPECT_EQ(Listing(backupDir_), std::set<std::string>{"data24.kvb"}) << c.what;
  }

  // A sub-folder's database that is no database fails the job.
  WriteFile(data() / "子目錄" / db::Database::kFileName, std::string(8192, 'x'));
  backup::Job job;
  EXPECT_THROW(backup::ArchiveFolder(folder_.DataDir, archive.string(), job), backup::EBackupError);
  EXPECT_EQ(ReadAll(archive), old);
  EXPECT_EQ(Listing(backupDir_), std::set<std::string>{"data24.kvb"});
  EXPECT_THROW(backup::ArchiveFolder(folder_.DataDir, (backupDir_ / "missing" / "x.kvb").string(), job),
               backup::EBackupError);
}

// The snapshot: sub-folders that hold files, modes and times kept, the database a checked
// copy taken while another process posts; no empty folders; an existing snapshot of that name is not overwritten; a stop leaves
// nothing.
TEST_F(ArchiveTest, SnapshotCopiesFilesWithModesAndTimes) {
  const fs::path stamped = data() / "子目錄" / "筆記.TXT";
  fs::permissions(stamped, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto then = fs::last_write_time(stamped) - std::chrono::hours(24 * 400);
  fs::last_write_time(stamped, then);
  const auto namesBefore = Names(data());

  backup::Job job;
  int last = -1;
  job.progress = [&](int p) { last = p; };
  const fs::path dest = backupDir_ / "109.06.24_14_05_33";
  Poster poster(folder_.DataDir);
  for (int i = 0; i < 2000 && PosterRows(folder_.Data()) < 10; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(backup::SnapshotFolder(folder_.DataDir, dest.string(), job));
  EXPECT_TRUE(poster.Stop());
  EXPECT_EQ(last, 100);
  const std::string counted =
      SqliteCheck(dest / db::Database::kFileName, "SELECT count(*) || '|' || max(n) FROM Poster;\n");
  const int64_t rows = std::stoll(counted);
  EXPECT_GE(rows, 10);
  EXPECT_EQ(counted, std::to_string(rows) + "|" + std::to_string(rows) + "\n");
  EXPECT_EQ(Names(data()), namesBefore);

  std::set<std::string> expected = namesBefore;
  expected.erase("空的");
  EXPECT_EQ(Names(dest), expected);
  EXPECT_EQ(ReadAll(dest / "program.exe"), "not archived");
  EXPECT_EQ(ReadAll(dest / "子目錄" / "筆記.TXT"), "中文");
  EXPECT_EQ(fs::status(dest / "子目錄" / "筆記.TXT").permissions(), fs::status(stamped).permissions());
  EXPECT_EQ(fs::last_write_time(dest / "子目錄" / "筆記.TXT"), then);
  EXPECT_EQ(SqliteCheck(dest / db::Database::kFileName), "ok\n");
  EXPECT_EQ(Listing(backupDir_), std::set<std::string>{dest.filename().string()});

  EXPECT_THROW(backup::SnapshotFolder(folder_.DataDir, dest.string(), job), backup::EBackupError);
  EXPECT_EQ(Listing(backupDir_), std::set<std::string>{dest.filename().string()});

  backup::Job stopping;
  stopping.progress = [&](int) { stopping.stop = true; };
  EXPECT_FALSE(backup::SnapshotFolder(folder_.DataDir, (backupDir_ / "second").string(), stopping));
  EXPECT_EQ(Listing(backupDir_), std::set<std::string>{dest.filename().string()});
}
