#include "modules/common/export_work.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pkg/utils/error.h"

namespace rovalt::service {
namespace fs = std::filesystem;

ExportWork::~ExportWork() {
  if (dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

ExportWork ExportWork::Create(std::string_view stem) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data()))
    throw Error(std::string("gagal membuat direktori temporer: ") + std::strerror(errno));
  return ExportWork(tmpl);
}

void SendExportWork(http::Response& r, std::shared_ptr<ExportWork> work, std::string_view type,
                    const std::string& name, bool with_length) {
  auto send = [work](http::StreamSink& sink) {
    const int fd = ::open(work->zip().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("gagal membuka berkas " + work->zip());
    std::unique_ptr<char[]> buf(new char[256 * 1024]);
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), 256 * 1024);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !sink.Write(std::string_view(buf.get(), static_cast<size_t>(n)))) break;
    }
    ::close(fd);
  };
  if (with_length) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(work->zip(), ec);
    if (ec) throw Error("gagal membuka berkas " + work->zip());
    r.Stream(200, type, size, std::move(send));
  } else {
    r.Stream(200, type, std::move(send));
  }
  r.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
}

}  // namespace rovalt::service
