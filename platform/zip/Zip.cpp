/*
 * Builds one ZIP archive through libzip. The constructor opens the handle, the Add calls only
 * register entries on it, and Close makes libzip read the sources and write the result. Source
 * files must therefore stay readable until Close. Success, cancel and failure of the write each
 * leave za_ null, so a Writer writes one archive at most.
 */
#include "platform/zip/Zip.h"

#include <sys/stat.h>
#include <zip.h>

namespace zipfile {

namespace {

std::string ErrorText(::zip* za) { return za ? zip_strerror(za) : "no archive"; }

struct CloseState {
  const std::function<void(double)>* progress;
  const std::atomic<bool>* stop;
};

void OnProgress(::zip*, double done, void* ud) {
  auto* s = static_cast<CloseState*>(ud);
  if (*s->progress) (*s->progress)(done);
}

int OnCancel(::zip*, void* ud) {
  auto* s = static_cast<CloseState*>(ud);
  // Nonzero tells libzip to cancel; with a null stop the write cannot be cancelled.
  return s->stop && s->stop->load() ? 1 : 0;
}

}  // namespace

Writer::Writer(const std::string& path) : path_(path) {
  int err = 0;
  za_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za_) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    std::string msg = zip_error_strerror(&e);
    zip_error_fini(&e);
    throw EZipError("Cannot create " + path + ": " + msg);
  }
}

Writer::~Writer() {
  if (za_) zip_discard(za_);
}

void Writer::AddFile(const std::string& sourcePath, const std::string& name) {
  struct stat st {};
  if (stat(sourcePath.c_str(), &st) != 0) throw EZipError("Cannot read " + sourcePath);
  zip_source_t* src = zip_source_file(za_, sourcePath.c_str(), 0, -1);
  if (!src) throw EZipError("Cannot read " + sourcePath + ": " + ErrorText(za_));
  zip_int64_t idx = zip_file_add(za_, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (idx < 0) {
    // libzip owns the source only after a successful add; on failure it is still ours to free.
    zip_source_free(src);
    throw EZipError("Cannot add " + name + ": " + ErrorText(za_));
  }
  zip_set_file_compression(za_, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6);
  // The Unix mode sits in the upper 16 bits: a regular file with 0644 has st_mode 0x81A4 and is
  // stored as 0x81A40000.
  zip_file_set_external_attributes(za_, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(st.st_mode) << 16);
  zip_file_set_mtime(za_, static_cast<zip_uint64_t>(idx), st.st_mtime, 0);
  ++count_;
}

void Writer::AddDirectory(const std::string& name) {
  zip_int64_t idx = zip_dir_add(za_, name.c_str(), ZIP_FL_ENC_UTF_8);
  if (idx < 0) throw EZipError("Cannot add " + name + "/: " + ErrorText(za_));
  zip_file_set_external_attributes(za_, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                   static_cast<zip_uint32_t>(S_IFDIR | 0755) << 16);
  ++count_;
}

bool Writer::Close(const std::function<void(double)>& progress, const std::atomic<bool>* stop) {
  if (!za_) throw EZipError("Archive already closed");
  CloseState state{&progress, stop};
  zip_register_progress_callback_with_state(za_, 0.01, OnProgress, nullptr, &state);
  zip_register_cancel_callback_with_state(za_, OnCancel, nullptr, &state);
  // libzip writes into a temporary file beside path_ and renames it only when complete.
  if (zip_close(za_) == 0) {
    // A successful zip_close has freed the handle; null keeps the destructor from discarding it
    // again.
    za_ = nullptr;
    return true;
  }
  // A failed zip_close leaves the archive open, so the error code and text are copied before
  // zip_discard frees them.
  const bool cancelled = zip_error_code_zip(zip_get_error(za_)) == ZIP_ER_CANCELLED;
  const std::string msg = ErrorText(za_);
  zip_discard(za_);
  za_ = nullptr;
  if (cancelled) return false;
  throw EZipError("Cannot write " + path_ + ": " + msg);
}

}  // namespace zipfile
