// ZIP archives written through libzip: deflate at the normal level, UTF-8 names, directory
// entries, ZIP64 where sizes or counts need it (libzip decides), Unix modes and times kept.
// Nothing is written until Close, which compresses every added file in one pass.
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

struct zip;

namespace zipfile {

class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Writer {
 public:
  // A new archive at path; an existing file there is replaced only by a successful Close.
  explicit Writer(const std::string& path);
  ~Writer();  // discards the archive when Close did not finish
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // sourcePath is read at Close; name is the UTF-8 name inside the archive ("a/b.txt").
  void AddFile(const std::string& sourcePath, const std::string& name);
  // A directory entry ("a/b"; the trailing "/" is added).
  void AddDirectory(const std::string& name);
  int Count() const { return count_; }

  // Writes the archive. progress gets 0.0 … 1.0 while libzip compresses; when *stop becomes
  // true the write is abandoned, nothing is left at the path and Close returns false.
  // Raises EZipError on failure (nothing left at the path either).
  bool Close(const std::function<void(double)>& progress = {}, const std::atomic<bool>* stop = nullptr);

 private:
  std::string path_;
  ::zip* za_ = nullptr;
  int count_ = 0;
};

}  // namespace zipfile
