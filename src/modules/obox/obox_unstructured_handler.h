#pragma once
// The documents attached to single rows of an OBOX form: kept in the attachment folder under a
// name of their own, recorded in the report's `<prefix>_obx_unstructured`, and reflected in the
// form rows' `status_uns` (SyncStatusUns). Stateless apart from the shared target; thread-safe.
// Replies are JSON objects with `success` and, on failure, `error`; the list a bare array.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "modules/common/report_target.h"

namespace rovalt::obox {

// The largest attachment taken: the window's file pick sends the content as Base64 inside JSON,
// so a larger one would only be held in memory to be refused.
inline constexpr uint64_t kMaxAttachmentBytes = 32ull * 1024 * 1024;

// Whether a stored attachment name may be joined to the attachment folder: not empty, not "."
// and without "/", "\", "..", ":" or NUL. A record's `filename` failing it is never opened,
// packed or removed.
bool IsPlainAttachmentName(std::string_view name);

// `dir`/`name` when the name is plain and lands directly inside `dir`; nullopt otherwise.
std::optional<std::string> AttachmentPath(const std::string& dir, std::string_view name);

class OboxUnstructuredHandler {
 public:
  // `upload_dir` gives the attachment folder on each call (the product:
  // utils::GetUnstructuredUploadDir).
  OboxUnstructuredHandler(std::shared_ptr<service::ReportTargetHolder> target,
                          std::function<std::string()> upload_dir);
  explicit OboxUnstructuredHandler(std::shared_ptr<service::ReportTargetHolder> target);

  // POST /uns/upload: the file (multipart field `file`, else any file part; or JSON with Base64
  // content) with `prefixTable`, `no_referensi`, `form`, `nama_lampiran`. Stored as
  // "<ms>_<last name component, blanks as _>" (0644), recorded, then the form's flags synced.
  //   200 {success, filename, path: "/uploads/unstructured/<stored>", ekstensi: "pdf",
  //        status_uns: "1"}
  //   400 "Berkas lampiran melebihi batas 32 MiB" (from Content-Length before reading, or the
  //       content), "Gagal membaca berkas lampiran: <cause>", "Tipe file tidak diperbolehkan
  //       (<.ext>)", "Missing params" (prefix, reference or form absent; an invalid prefix
  //       counts as absent), "<field> melebihi <n> karakter" - all with nothing written.
  //   500 "Gagal membuat direktori upload", "Gagal menyimpan file ke disk: <cause>",
  //       "Gagal mencatat lampiran ke database" (+ `detail`; the stored file is removed again).
  void Upload(http::Request& req, http::Response& res);
  // The upload route's answer to a body beyond its bound (Router body bounds): 400 "Berkas
  // lampiran melebihi batas 32 MiB", nothing read or written.
  static void RefuseTooLarge(http::Request& req, http::Response& res);

  // POST /uns/delete {prefixTable, no_referensi, form, filename} (texts). The records of that
  // reference, form (with or without "-A") and name go first, then the file, then the flags.
  //   400 "Invalid request body", "Missing params", "nama berkas lampiran tidak valid"
  //   200 {success: false, error: "File not found"} when no record matches
  //   500 {success: false, error: "Gagal menghapus lampiran: ..."}; 200 {success: true}
  void Delete(http::Request& req, http::Response& res);

  // GET /uns/list?prefixTable&no_referensi&form: [{id, nama_lampiran, filename, path}] by id;
  // [] for a missing or invalid prefix or a failed read.
  void List(http::Request& req, http::Response& res);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
  std::function<std::string()> upload_dir_;
};

}  // namespace rovalt::obox
