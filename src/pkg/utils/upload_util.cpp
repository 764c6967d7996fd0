#include "pkg/utils/upload_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace rovalt::utils {
namespace fs = std::filesystem;
namespace {

// A storage folder beside the program is used only when it can really be written to (a
// read-only install folder falls back to the home folder).
bool Writable(const fs::path& pdf_dir) {
  std::error_code ec;
  fs::create_directories(pdf_dir, ec);
  if (ec) return false;
  fs::path probe = pdf_dir / ".write_probe";
  {
    std::ofstream out(probe, std::ios::trunc);
    if (!out) return false;
    out.close();
    if (!out) return false;
  }
  return fs::remove(probe, ec) && !ec;
}

std::string UploadSubdir(const char* name) {
  fs::path dir = fs::path(GetUploadBaseDir()) / name;
  std::error_code ec;
  fs::create_directories(dir, ec);  // ignored by contract: the caller's write reports it
  return dir.string();
}

}  // namespace

std::string GetUserDataPath() {
  const char* env = std::getenv("USER_DATA_PATH");
  if (env && *env) return env;
  return platform::WorkingDir();
}

std::string GetUploadBaseDir() {
  std::error_code ec;
  if (fs::is_directory("storage", ec)) {
    fs::path candidate = fs::absolute(fs::path("storage") / "uploads", ec);
    if (!ec && Writable(candidate / "pdf")) return candidate.string();
  }
  if (auto home = platform::HomeDir()) {
    return (fs::path(*home) / ".rovalt-backend" / "storage" / "uploads").string();
  }
  return (fs::path(GetUserDataPath()) / "storage" / "uploads").string();
}

std::string GetPdfUploadDir() { return UploadSubdir("pdf"); }

std::string GetUnstructuredUploadDir() { return UploadSubdir("unstructured"); }

}  // namespace rovalt::utils
