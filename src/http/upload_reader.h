#pragma once
// Reads the one file of an upload request, whichever shape the page or a script sent it in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::http {

// The multipart form's file parts are held in memory up to this many bytes in all; the parts
// beyond go to temporary files (in an owner-only folder, removed before the call returns).
inline constexpr size_t kMultipartMemoryLimit = 104857600;

// The file field names tried first when the caller names none.
inline const std::vector<std::string> kDefaultUploadFields = {"file", "req_file", "backup_file",
                                                              "document"};

// Reads the uploaded file of `req`; `fields` are the form field names tried first, in order
// (empty: kDefaultUploadFields). Params start with the query parameters.
//  - Content-Type containing "application/json": the JSON upload form (utils::ReadJsonUpload).
//  - A multipart form: the first named field holding a non-empty file, else the first other
//    non-empty file part; the value fields are added to Params.
//  - Any other body: read as the JSON upload form when it begins (after blanks) with "{" or "["
//    and parses as one, else the bare bytes named by the parameter "filename" or "upload.bin".
// No size limit is set here: whole-database backups come through this reader, so limits belong
// to the callers. Must be called on the request's own thread during the handler call (the
// multipart body can be read once). Throws rovalt::Error
//   "berkas upload tidak ditemukan pada request"          (no body, or a form without a file)
//   "gagal membaca upload berkas (multipart error: <cause>)"
//   "gagal membaca body JSON: <cause>", "format JSON tidak valid: <cause>",
//   "payload JSON tidak memiliki field file_base64 / content / file"
utils::UploadedFile ReadUploadedFile(const Request& req, const std::vector<std::string>& fields = {});

// Every uploaded file of `req`, for routes that take many at once:
//  - Content-Type containing "application/json": the one file of the JSON upload form.
//  - A multipart form: every non-empty file part of every field, in form order (value fields
//    go to each file's Params).
//  - Any other request: no file when the body is empty, else a refusal.
// At most `max_bytes` of file content in all: beyond it the reading stops with
// "berkas unggahan melebihi batas <max_bytes in MiB> MiB". Parts beyond kMultipartMemoryLimit
// go to temporary files while the form is read, and are read back before the call returns. Same
// calling rule and failures as ReadUploadedFile, except that a form without file is no failure
// (the list is empty).
std::vector<utils::UploadedFile> ReadUploadedFiles(const Request& req, uint64_t max_bytes);

// What an upload carries beside its file: a form's part heads, boundaries and short value fields
// (prefix, period, form code), a JSON upload's other members. Kept small, so that a body only
// just beyond its route's file bound is refused from its head: a form of 21 MiB cannot hold a
// file of at most 20 MiB.
inline constexpr uint64_t kFormFraming = uint64_t{256} << 10;
inline constexpr uint64_t kJsonFraming = uint64_t{1} << 20;

// The largest body that can carry a file of `max_file_bytes` in the shape `content_type` names: a
// multipart form (the file and kFormFraming), the Base64 of a JSON upload (and kJsonFraming), or
// the bare bytes.
uint64_t UploadBodyBound(std::string_view content_type, uint64_t max_file_bytes);

// A route whose upload is bounded: a request whose Content-Length is beyond UploadBodyBound is
// answered 413 with the envelope "02" "berkas unggahan melebihi batas <n> MiB" before a byte of its
// body is read (a multipart body is then never read; the server ends the connection after the
// reply). Every other request goes to `next`, whose reader keeps its own bound for bodies sent
// without a length.
Handler LimitUpload(uint64_t max_file_bytes, Handler next);

// The body bound of an upload route (Router::Handle): a file of at most `max_file_bytes` in
// whichever shape it comes (UploadBodyBound of the request's Content-Type), checked from the
// request head before a byte of the body is read. `refuse` answers a body beyond it with the
// route's own reply; empty: 413 with the envelope "02" "berkas unggahan melebihi batas <n> MiB".
BodyBound UploadBound(uint64_t max_file_bytes, Handler refuse = {});

}  // namespace rovalt::http
