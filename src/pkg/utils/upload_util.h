#pragma once
// Uploaded files and where uploaded PDFs and attachments are kept.
//
// The page sends a file in one of three shapes: as JSON with the content in Base64 (inside the
// desktop window), as a multipart form (in a plain browser), or as the bare bytes. The HTTP side
// (http/upload_reader.h) reads the request; the parts that need no request
// live here. Nothing here keeps state; every function is thread-safe.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rovalt::utils {

// One uploaded file with the request's text parameters: first every URL query parameter (its
// first value), then, replacing equal names, the multipart value fields (first value each) or
// the top-level text members of a JSON body.
struct UploadedFile {
  std::string Filename;  // the name the client gave
  std::string Bytes;     // the whole content
  std::map<std::string, std::string> Params;

  // The parameter's value, or "" when it is absent.
  std::string GetParam(const std::string& name) const;
};

// The file name an upload without a part name gets.
inline constexpr std::string_view kDefaultUploadFilename = "upload.bin";

// Padded Base64 in the standard ("+", "/") or URL-safe ("-", "_") alphabet; line breaks are
// skipped (encoders that wrap lines). nullopt when the text is not valid in that alphabet.
std::optional<std::string> DecodeBase64(std::string_view text, bool url_safe);

// The part after the first "," when `text` is a Base64 data URL ("data:<type>;base64,<data>");
// otherwise `text` whole, so a plain text holding a comma keeps its content.
std::string_view StripDataUrlPrefix(std::string_view text);

// Reads the JSON upload form: an object whose first non-empty text among "file_base64",
// "content", "file" and "data" holds the content (data-URL prefix dropped; standard Base64, else
// URL-safe, else the text's bytes as they are), named by the parameter "filename", else "name",
// else "upload.bin"; a repeated member counts with its last text. Every other top-level text
// member is added to `params` (replacing equal names), and `params` ends up in the result. The
// body is scanned in place, never built into values: an unescaped Base64 text is decoded
// straight from `body`, so the upload costs its body and its decoded file. Throws rovalt::Error
//   "format JSON tidak valid: <cause>"   (also for an array or another non-object)
//   "payload JSON tidak memiliki field file_base64 / content / file"
UploadedFile ReadJsonUpload(std::string_view body, std::map<std::string, std::string> params);

// Where uploaded PDFs and attachments are kept. The router serves these folders read-only under
// /api/uploads/pdf/ and /api/uploads/unstructured/.
//
// None of these fails: each falls back as described. Two calls at once may both write and
// remove the probe file; each still reaches the same answer. Thread-safe.

// $USER_DATA_PATH when set and not empty, else the working directory, else ".".
std::string GetUserDataPath();

// Decides the upload folder anew: <working dir>/storage/uploads when the folder "storage"
// exists there and a file can be written into its uploads/pdf (which is created for the test);
// else <home>/.rovalt-backend/storage/uploads; else <GetUserDataPath()>/storage/uploads (the two
// fallbacks are not created here). The router calls it once, when it builds the routes that
// serve the folder, and from then on GetUploadBaseDir answers this folder: an upload always
// lands where it is served, even when ./storage appears after the start.
std::string ServeUploadBaseDir();

// The folder ServeUploadBaseDir answered last; before any call of it, decided anew on every
// call as ServeUploadBaseDir decides.
std::string GetUploadBaseDir();

// <GetUploadBaseDir()>/pdf and <GetUploadBaseDir()>/unstructured, created with their parents
// first (a failure to create is ignored).
std::string GetPdfUploadDir();
std::string GetUnstructuredUploadDir();

}  // namespace rovalt::utils
