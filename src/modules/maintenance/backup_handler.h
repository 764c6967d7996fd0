#pragma once
// /api/backup: the type and full backups as file downloads, their restores from an upload, and
// the progress of the running operation as an event stream. Failures answer {message, success}
// through WriteJSON.

#include <string>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/maintenance/backup_service.h"

namespace rovalt::http {

class BackupHandler {
 public:
  explicit BackupHandler(service::BackupService& svc) : svc_(svc) {}

  // GET /api/backup/progress: the tracker's state every 500 ms, the first 500 ms after the
  // start, until the client goes or the server stops.
  void ProgressSSE(Request& req, Response& res);
  // GET /api/backup/dbpelaporan-full-backup
  void FullBackup(Request& req, Response& res);
  // POST /api/backup/dbpelaporan-full-restore, the file in the form field "file".
  void FullRestore(Request& req, Response& res);
  // GET /api/backup/{type}-backup-file?prefixTable=…
  void BackupByType(Request& req, Response& res);
  // POST /api/backup/{type}-restore-file: multipart "file", or the JSON upload form
  // (file_base64); prefixTable from the upload's parameters, else the query.
  void RestoreByType(Request& req, Response& res);

  // The restores' body bounds (the service's file bounds in each upload shape): a body that
  // cannot fit is answered 413 {message "<failure>: berkas backup melebihi batas <bound>",
  // success false} from the request head, before a byte is read.
  BodyBound FullRestoreBound() const;
  BodyBound TypeRestoreBound() const;

 private:
  service::BackupService& svc_;
};

// Registers the five routes on the root router under their full paths.
// REQUIRES: `h` outlives the router.
void RegisterBackupRoutes(Router& root, BackupHandler& h);

// Reads the upload of a restore request into an owner-only temporary file, streaming a multipart
// body (the field "file" first, then "req_file", "backup_file", "document", then any other file
// part) and decoding the JSON upload form or a bare body. `params` gets the query parameters,
// then the form's value fields or the JSON body's text members. Throws rovalt::Error with the
// upload reader's texts ("berkas upload tidak ditemukan pada request", …), and "berkas backup
// melebihi batas <bound>" past `limit` bytes.
service::TempFile ReceiveUpload(Request& req, uint64_t limit,
                                std::map<std::string, std::string>& params);

}  // namespace rovalt::http
