#pragma once
// Where uploaded PDFs and attachments are kept. The router serves these folders read-only under
// /api/uploads/pdf/ and /api/uploads/unstructured/.
//
// Every function decides anew on each call, keeps no state and never fails: it falls back as
// described. Thread-safe (two calls may both write and remove the probe file; each still
// reaches the same answer).

#include <string>

namespace rovalt::utils {

// $USER_DATA_PATH when set and not empty, else the working directory, else ".".
std::string GetUserDataPath();

// <working dir>/storage/uploads when the folder "storage" exists there and a file can be
// written into its uploads/pdf (which is created for the test); else
// <home>/.rovalt-backend/storage/uploads; else <GetUserDataPath()>/storage/uploads. The two
// fallbacks are not created here.
std::string GetUploadBaseDir();

// <GetUploadBaseDir()>/pdf and <GetUploadBaseDir()>/unstructured, created with their parents
// first (a failure to create is ignored).
std::string GetPdfUploadDir();
std::string GetUnstructuredUploadDir();

}  // namespace rovalt::utils
