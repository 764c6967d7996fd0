#pragma once
// The work folder of one export request and the file it sends: made fresh per request
// (mkdtemp), so that exports of one report may run side by side, and removed with everything
// in it on every path, also once the reply's body was sent or the client dropped.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "http/http_types.h"

namespace rovalt::service {

// Movable; the destructor removes the folder (and so the file inside it).
class ExportWork {
 public:
  ExportWork() = default;
  explicit ExportWork(std::string dir) : dir_(std::move(dir)) {}
  ExportWork(ExportWork&& o) noexcept : dir_(std::move(o.dir_)), zip_(std::move(o.zip_)) { o.dir_.clear(); }
  ExportWork& operator=(ExportWork&& o) noexcept {
    std::swap(dir_, o.dir_);
    std::swap(zip_, o.zip_);
    return *this;
  }
  ~ExportWork();

  // A new folder "<system temporary folder>/<stem>XXXXXX", mode rwx------. Throws rovalt::Error
  // "gagal membuat direktori temporer: <cause>".
  static ExportWork Create(std::string_view stem);

  const std::string& dir() const { return dir_; }
  // The file to send (an archive or a workbook inside dir()).
  const std::string& zip() const { return zip_; }
  void set_zip(std::string path) { zip_ = std::move(path); }

 private:
  std::string dir_;
  std::string zip_;
};

// Answers `status` 200 with the work's file as the body, read in 256 KiB pieces while it is
// sent, and `Content-Disposition: attachment; filename="<name>"`. The work (and its folder)
// lives until the stream is released. `with_length`: the reply names the file's size
// (Content-Length) instead of coming in chunks; the file must exist then. REQUIRES: `name` holds
// no '"' or line break.
void SendExportWork(http::Response& r, std::shared_ptr<ExportWork> work, std::string_view type,
                    const std::string& name, bool with_length = false);

}  // namespace rovalt::service
