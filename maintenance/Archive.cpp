/*
 * Copies a folder into one ZIP file or into a plain folder tree. ArchiveFolder and SnapshotFolder
 * follow the same path: Walk lists the files and folders, their sizes set the scale of a Meter,
 * CopyDatabase takes the databases, and a final rename puts the result in place. What is written
 * before that is listed in a Scratch, which clears it on return and exception alike. A stop comes
 * back as false while failures are thrown, so a caller has to handle both.
 */
#include "maintenance/Archive.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

#include "foundation/Util_Fun.h"
#include "platform/db/Session.h"
#include "platform/zip/Zip.h"

namespace backup {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Only the file name is lowered, so a pattern has to be a star followed by a lower-case ending.
// Something must stand before the ending: "A.DB" matches, a file called just ".db" does not.
bool MatchesPattern(const std::string& fileName) {
  const std::string name = Lower(fileName);
  for (const std::string& p : ArchivePatterns()) {
    const std::string ext = p.substr(1);  // "*.db" -> ".db"
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

// Compares the paths as text without asking the disk, so both must already be in the same
// canonical form. For folder /a, /a/b gives "b" and is inside; /ab gives "../ab" and is not.
bool Inside(const fs::path& p, const fs::path& folder) {
  auto rel = p.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != "..";
}

struct Entry {
  fs::path path;
  std::string rel;  // generic form, relative to the folder
  uint64_t size = 0;
  bool database = false;
};

// Files and folders under folder, in name order; exclude (a folder inside it: the backup
// folder) is left out. The live journal is never taken: beside a consistent copy it would
// be rolled back into it.
void Walk(const fs::path& folder, const fs::path& exclude, std::vector<Entry>& files, std::vector<std::string>& dirs) {
  std::vector<fs::path> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // equivalent asks the file system, so the excluded folder is recognised under another spelling
    // too. Recursion has to be switched off before the increment that continue leads to, or the
    // walk would go down into it.
    if (!exclude.empty() && it->is_directory() && fs::equivalent(it->path(), exclude, ec)) {
      it.disable_recursion_pending();
      continue;
    }
    all.push_back(it->path());
  }
  if (ec) throw EBackupError("Cannot read " + folder.string() + ": " + ec.message());
  // The iterator's order is unspecified. Paths compare part by part, so a folder sorts before its
  // contents, and SnapshotFolder meets inner folders first by reading dirs backwards.
  std::sort(all.begin(), all.end());
  for (const fs::path& p : all) {
    std::string rel = p.lexically_relative(folder).generic_string();
    // symlink_status does not follow links, so a symbolic link is neither folder nor regular file
    // here and is left out.
    if (fs::is_directory(fs::symlink_status(p))) {
      dirs.push_back(rel);
    } else if (fs::is_regular_file(fs::symlink_status(p))) {
      const std::string name = p.filename().string();
      if (name == std::string(db::Database::kFileName) + "-journal") continue;
      Entry e{p, rel, fs::file_size(p, ec), name == db::Database::kFileName};
      files.push_back(e);
    }
  }
}

fs::path ExcludedFolder(const fs::path& folder, const fs::path& target) {
  std::error_code ec;
  // weakly_canonical accepts a path whose last parts do not exist yet. With folder /d, target /d/b
  // is returned for exclusion; target /b gives an empty path, which Walk takes as nothing to
  // exclude.
  fs::path f = fs::weakly_canonical(folder, ec);
  fs::path t = fs::weakly_canonical(target, ec);
  return Inside(t, f) ? t : fs::path();
}

// Weighs the job's steps by bytes so the bar moves evenly; never runs backwards.
class Meter {
 public:
  Meter(Job& job, uint64_t total) : job_(job), total_(std::max<uint64_t>(total, 1)) {}
  void At(uint64_t done) {
    int p = static_cast<int>(std::min<uint64_t>(done, total_) * 100 / total_);
    if (p > last_ && job_.progress) {
      last_ = p;
      job_.progress(p);
    }
  }

 private:
  Job& job_;
  uint64_t total_;
  int last_ = -1;
};

void Say(Job& job, const std::string& text) {
  if (job.message) job.message(text);
}

// Copies one folder's database into dest; false when stopped.
bool CopyDatabase(const Entry& e, const fs::path& dest, Job& job, Meter& meter, uint64_t base) {
  Say(job, e.rel);
  try {
    return db::Database::BackupFolderTo(e.path.parent_path().string(), dest.string(),
                                        [&](int64_t done, int64_t total) {
                                          // Scales the backup's own count to the file's bytes: for
                                          // a 1000-byte file at 3 of 4, base + 750 is reported. A
                                          // total of 0 would divide by zero and adds nothing.
                                          meter.At(base + (total > 0 ? e.size * done / total : 0));
                                        },
                                        &job.stop);
  } catch (const std::exception& ex) {
    throw EBackupError(e.rel + " : " + ex.what());
  }
}

void KeepModeAndTime(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::permissions(to, fs::status(from, ec).permissions(), ec);
  fs::last_write_time(to, fs::last_write_time(from, ec), ec);
}

// Removes the listed paths when it goes, whatever way the job ends.
struct Scratch {
  std::vector<fs::path> paths;
  // After a successful rename the temporary path no longer exists, and remove_all does nothing on
  // a missing path, so the finished result is not touched.
  ~Scratch() {
    std::error_code ec;
    for (const fs::path& p : paths) fs::remove_all(p, ec);
  }
};

}  // namespace

const std::vector<std::string>& ArchivePatterns() {
  static const std::vector<std::string> p = {"*.db", "*.mb", "*.gdb", "*.txt"};
  return p;
}

std::string ArchiveSuffix(const std::string& term, const QDate& date) {
  char buf[16];
  if (term == "Year") {
    std::snprintf(buf, sizeof buf, "%02d.%02d", date.month(), date.day());
  } else if (term == "Month") {
    std::snprintf(buf, sizeof buf, "%02d", date.day());
  } else {
    // 7 % 7 + 1 makes Sunday 1; Monday, Qt's 1, becomes 2 and Saturday, Qt's 6, becomes 7.
    std::snprintf(buf, sizeof buf, "%d", date.dayOfWeek() % 7 + 1);  // Qt: 7 = Sunday
  }
  return buf;
}

std::string DefaultBackupFolder(const std::string& dataFolder) {
  std::string s = dataFolder;
  // Searches on after the six letters just put in. The match is case-sensitive and also hits
  // inside longer names: /Data/DataOld becomes /Backup/BackupOld.
  for (size_t at = 0; (at = s.find("Data", at)) != std::string::npos; at += 6) s.replace(at, 4, "Backup");
  return s;
}

std::string SnapshotName(const QDateTime& when, const std::string& style) {
  std::string date = FormatYmd(when.date(), ".", style.empty() ? "U" : style);
  date.erase(0, date.find_first_not_of(' '));
  return date + "_" + when.time().toString("hh_mm_ss").toStdString();
}

bool ArchiveFolder(const std::string& folder, const std::string& archivePath, Job& job) {
  const fs::path target(archivePath);
  const fs::path targetDir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  struct statvfs vfs {};
  if (statvfs(targetDir.c_str(), &vfs) != 0) throw EBackupError("[" + targetDir.string() + "] 找不到");
  // f_bavail counts blocks of f_frsize bytes; the cast makes the product 64 bits wide. 256 blocks
  // of 4096 bytes are just enough, 255 are too few.
  const uint64_t freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (freeBytes < kArchiveMinFree)
    throw EBackupError("[" + targetDir.string() + "] 磁碟空間不足 : " + std::to_string(freeBytes) + " < " +
                       std::to_string(kArchiveMinFree));

  std::vector<Entry> files;
  std::vector<std::string> dirs;
  Walk(folder, ExcludedFolder(folder, targetDir), files, dirs);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const Entry& e) { return !e.database && !MatchesPattern(e.path.filename().string()); }),
              files.end());
  uint64_t dbBytes = 0, allBytes = 0;
  for (const Entry& e : files) {
    allBytes += e.size;
    if (e.database) dbBytes += e.size;
  }
  // Database bytes count twice, once for the copy and once for packing. With 30 MB of database and
  // 10 MB of other files the total is 70 MB, and copying takes the bar to 42.
  Meter meter(job, dbBytes + allBytes);
  meter.At(0);

  // Declared outside the try block so that it outlives the Writer, which is gone before the
  // temporary files are removed.
  Scratch scratch;
  const fs::path tmp = target.string() + ".tmp";
  scratch.paths.push_back(tmp);
  try {
    zipfile::Writer zip(tmp.string());
    for (const std::string& d : dirs) zip.AddDirectory(d);
    uint64_t copied = 0;
    int n = 0;
    for (const Entry& e : files) {
      if (!e.database) {
        zip.AddFile(e.path.string(), e.rel);
        continue;
      }
      // Sub-folders may hold databases of their own, so the copies are numbered. Each is listed
      // before it is written, so a half-made one is removed too.
      fs::path copy = target.string() + ".db" + std::to_string(++n) + ".tmp";
      scratch.paths.push_back(copy);
      if (!CopyDatabase(e, copy, job, meter, copied)) return false;
      KeepModeAndTime(e.path, copy);
      copied += e.size;
      zip.AddFile(copy.string(), e.rel);
      if (job.stop) return false;
    }
    Say(job, target.filename().string());
    // Packing fills the rest of the scale: with the 30 and 10 MB above, f = 0.5 gives 30 + 20 of
    // 70, or 71 percent.
    if (!zip.Close([&](double f) { meter.At(dbBytes + static_cast<uint64_t>(f * static_cast<double>(allBytes))); },
                   &job.stop))
      return false;
  } catch (const zipfile::EZipError& e) {
    throw EBackupError(e.what());
  }
  std::error_code ec;
  // Both names lie in the same folder, so the rename replaces an earlier archive in one step,
  // without copying data.
  fs::rename(tmp, target, ec);
  if (ec) throw EBackupError("Cannot rename " + tmp.string() + " : " + ec.message());
  meter.At(dbBytes + allBytes);
  return true;
}

bool SnapshotFolder(const std::string& folder, const std::string& dest, Job& job) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw EBackupError("[" + folder + "] 找不到");
  const fs::path target(dest);
  std::vector<Entry> files;
  std::vector<std::string> dirs;
  Walk(folder, ExcludedFolder(folder, target.parent_path()), files, dirs);
  uint64_t total = 0;
  for (const Entry& e : files) total += e.size;
  Meter meter(job, total);
  meter.At(0);

  Scratch scratch;
  const fs::path tmp = target.string() + ".tmp";
  // A leftover from an interrupted run would mix its old files into this copy.
  fs::remove_all(tmp, ec);
  scratch.paths.push_back(tmp);
  uint64_t done = 0;
  for (const Entry& e : files) {
    const fs::path to = tmp / fs::path(e.rel);
    fs::create_directories(to.parent_path(), ec);
    if (ec) throw EBackupError("Cannot create " + to.parent_path().string() + " : " + ec.message());
    if (e.database) {
      if (!CopyDatabase(e, to, job, meter, done)) return false;
    } else {
      Say(job, e.rel);
      fs::copy_file(e.path, to, fs::copy_options::overwrite_existing, ec);
      if (ec) throw EBackupError("Cannot copy " + e.rel + " : " + ec.message());
    }
    KeepModeAndTime(e.path, to);
    done += e.size;
    meter.At(done);
    if (job.stop) return false;
  }
  // Folders get their times last: filling them moved them.
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
    if (fs::exists(tmp / fs::path(*it), ec)) KeepModeAndTime(fs::path(folder) / fs::path(*it), tmp / fs::path(*it));
  fs::create_directories(tmp, ec);  // a folder without files still gives its (empty) copy
  KeepModeAndTime(folder, tmp);
  // On POSIX, renaming a folder onto an existing empty one succeeds, so an existing target has to
  // be refused first.
  if (fs::exists(target, ec)) throw EBackupError("[" + dest + "] 已存在");
  fs::rename(tmp, target, ec);
  if (ec) throw EBackupError("Cannot rename " + tmp.string() + " : " + ec.message());
  meter.At(total);
  return true;
}

}  // namespace backup
