// The backups of the backup window, without widgets: rotating ZIP archives of a folder and the
// dated plain copy (snapshot) of the data folder.
//
// Both take each folder's database as a consistent copy through the storage layer's online
// backup (other workstations may go on posting), never the live file, and both write under a
// temporary name that is renamed only when complete: a stop or a failure removes what was
// written and leaves an earlier archive or copy exactly as it was. Neither ever writes into
// the folder it copies.
#pragma once

#include <QDate>
#include <QDateTime>
#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace backup {

class EBackupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a job reports and how it is stopped. progress gets 0 … 100; message the step at hand.
struct Job {
  std::function<void(int percent)> progress;
  std::function<void(const std::string& text)> message;
  std::atomic<bool> stop{false};
};

// The archives keep, of every folder and sub-folder, the files of these patterns (compared
// without regard to case) besides the database.
const std::vector<std::string>& ArchivePatterns();
// The free space an archive needs on its folder before it starts.
inline constexpr uint64_t kArchiveMinFree = 1048576;

// The archive name's suffix by the rotation setting: "Year" month "." day ("06.24"), "Month"
// the two-digit day ("24"), anything else the weekday, 1 Sunday … 7 Saturday.
std::string ArchiveSuffix(const std::string& term, const QDate& date);
// The backup folder proposed for a data folder: every "Data" replaced by "Backup".
std::string DefaultBackupFolder(const std::string& dataFolder);
// The snapshot folder's name: the date in the given style ("C" Republic-of-China years,
// else Gregorian) with "." between its parts, "_", the time as hh_mm_ss: "109.06.24_14_05_33".
std::string SnapshotName(const QDateTime& when, const std::string& style);

// Writes the archive of folder (sub-folders included, empty ones as entries, names relative
// to folder) at archivePath. False when stopped. Raises EBackupError when the archive's folder
// has less than kArchiveMinFree bytes free (checked first) or anything fails.
bool ArchiveFolder(const std::string& folder, const std::string& archivePath, Job& job);
// Copies folder into the new folder dest: every sub-folder that holds files, files
// overwritten, modes and times kept. False when stopped. Raises EBackupError on failure.
bool SnapshotFolder(const std::string& folder, const std::string& dest, Job& job);

}  // namespace backup
