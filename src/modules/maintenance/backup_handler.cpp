#include "modules/maintenance/backup_handler.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "http/upload_reader.h"
#include "pkg/logger/logger.h"

namespace rovalt::http {
namespace {

using service::TempFile;

constexpr size_t kValueFieldLimit = 64 * 1024;

json::Json Failure(const std::string& message) {
  return json::Json{{"message", message}, {"success", false}};
}

json::Json Success(const std::string& message) {
  return json::Json{{"message", message}, {"success", true}};
}

// Sends the file and lets it go once the reply is done, or dropped: the handle lives in the
// stream, which the server releases either way.
void SendBackupFile(Response& res, TempFile file) {
  const std::string name = file.name();
  auto held = std::make_shared<TempFile>(std::move(file));
  res.Stream(200, "application/octet-stream", [held](StreamSink& sink) {
    const int fd = ::open(held->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error("gagal membuka berkas backup " + held->name());
    std::unique_ptr<char[]> buf(new char[256 * 1024]);
    for (;;) {
      const ssize_t n = ::read(fd, buf.get(), 256 * 1024);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !sink.Write(std::string_view(buf.get(), static_cast<size_t>(n)))) break;
    }
    ::close(fd);
  });
  res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
}

// Runs one operation under the service's lease: a second one gets 409, a failure 500, each as
// `failure` + ": " + the cause.
template <class Work>
void Operate(service::BackupService& svc, Response& res, const std::string& failure, Work&& work) {
  std::optional<service::BackupService::Lease> lease;
  try {
    lease.emplace(svc.Begin());
  } catch (const service::BackupBusy& e) {
    WriteJSON(res, 409, Failure(failure + ": " + e.what()));
    return;
  }
  try {
    work(*lease);
  } catch (const std::exception& e) {
    WriteJSON(res, FailureStatus(e), Failure(failure + ": " + e.what()));
  }
}

// Best part so far of a streamed multipart body.
int FieldRank(const std::string& name) {
  for (size_t i = 0; i < kDefaultUploadFields.size(); ++i)
    if (kDefaultUploadFields[i] == name) return static_cast<int>(i);
  return static_cast<int>(kDefaultUploadFields.size());
}

}  // namespace

TempFile ReceiveUpload(Request& req, uint64_t limit, std::map<std::string, std::string>& params) {
  for (const auto& [k, v] : req.query_params) params.emplace(k, v);
  const std::string too_big = "berkas backup melebihi batas " + service::SizeText(limit);
  if (!req.multipart) {
    utils::UploadedFile up = ReadUploadedFile(req);
    for (auto& [k, v] : up.Params) params[k] = v;
    if (up.Bytes.size() > limit) throw Error(too_big);
    TempFile f = TempFile::CreateUnique("restore", ".upload");
    f.Write(up.Bytes);
    f.Finish();
    return f;
  }

  std::optional<TempFile> best;
  int best_rank = 1 << 30;
  std::optional<TempFile> cur;
  int cur_rank = 0;
  bool cur_is_file = false;
  std::string cur_name, value;
  bool over = false;
  std::string failure;
  // A part ends where the next begins, or with the body.
  auto close_part = [&] {
    if (cur_is_file && cur) {
      if (cur->size() > 0) {
        cur->Finish();
        best = std::move(cur);
        best_rank = cur_rank;
      }
      cur.reset();
    } else if (!cur_is_file && !cur_name.empty()) {
      params[cur_name] = value;
    }
    cur_is_file = false;
    cur_name.clear();
    value.clear();
  };
  const bool ok = req.read_multipart(
      [&](const MultipartPart& part) {
        close_part();
        cur_name = part.name;
        cur_is_file = !part.filename.empty();
        if (cur_is_file) {
          cur_rank = FieldRank(part.name);
          if (cur_rank < best_rank) cur.emplace(TempFile::CreateUnique("restore", ".upload"));
        } else if (params.count(cur_name) && req.query_params.count(cur_name) == 0) {
          cur_name.clear();  // only a field's first value counts
        }
        return true;
      },
      [&](const char* data, size_t n) {
        if (cur_is_file) {
          if (!cur) return true;
          if (cur->size() + n > limit) {
            over = true;
            return false;
          }
          cur->Write(std::string_view(data, n));
        } else if (!cur_name.empty()) {
          if (value.size() + n > kValueFieldLimit) {
            failure = "nilai field " + cur_name + " terlalu panjang";
            return false;
          }
          value.append(data, n);
        }
        return true;
      });
  if (over) throw Error(too_big);
  if (!failure.empty()) throw Error("gagal membaca upload berkas (multipart error: " + failure + ")");
  if (!ok) throw Error("gagal membaca upload berkas (multipart error: body multipart tidak lengkap)");
  close_part();
  if (!best) throw Error("berkas upload tidak ditemukan pada request");
  return std::move(*best);
}

void BackupHandler::ProgressSSE(Request&, Response& res) {
  service::BackupProgressTracker* tracker = &svc_.tracker();
  res.Stream(200, "text/event-stream", [tracker](StreamSink& sink) {
    constexpr auto kTick = std::chrono::milliseconds(500);
    auto next = std::chrono::steady_clock::now() + kTick;
    for (;;) {
      std::this_thread::sleep_until(next);
      next = std::max(next + kTick, std::chrono::steady_clock::now());
      if (!sink.Write("data: " + json::Encode(tracker->Get().ToJson()) + "\n\n")) return;
    }
  });
  res.SetHeader("Cache-Control", "no-cache");
}

void BackupHandler::FullBackup(Request&, Response& res) {
  Operate(svc_, res, "Gagal full backup pelaporan", [&](const auto& lease) {
    SendBackupFile(res, svc_.BackupFullPelaporan(lease));
  });
}

void BackupHandler::FullRestore(Request& req, Response& res) {
  Operate(svc_, res, "Gagal restore database pelaporan", [&](const auto& lease) {
    std::map<std::string, std::string> params;
    std::optional<TempFile> file;
    try {
      file.emplace(ReceiveUpload(req, svc_.options().full_file_bytes, params));
    } catch (const std::exception& e) {
      const std::string what = e.what();
      if (what.rfind("berkas backup melebihi batas", 0) == 0) throw;
      WriteJSON(res, 400, Failure("Gagal membaca berkas backup: " + what));
      return;
    }
    svc_.RestoreFullPelaporan(lease, file->path());
    WriteJSON(res, 200, Success("Restore database pelaporan berhasil"));
  });
}

void BackupHandler::BackupByType(Request& req, Response& res) {
  Operate(svc_, res, "Gagal backup", [&](const auto& lease) {
    SendBackupFile(res, svc_.BackupByType(lease, req.Param("type"), req.Query("prefixTable")));
  });
}

void BackupHandler::RestoreByType(Request& req, Response& res) {
  Operate(svc_, res, "Gagal restore", [&](const auto& lease) {
    std::map<std::string, std::string> params;
    std::optional<TempFile> file;
    try {
      file.emplace(ReceiveUpload(req, svc_.options().type_file_bytes, params));
    } catch (const std::exception& e) {
      const std::string what = e.what();
      if (what.rfind("berkas backup melebihi batas", 0) == 0) throw;
      WriteJSON(res, 400, Failure("Gagal membaca form data: " + what));
      return;
    }
    std::string prefix = params.count("prefixTable") ? params["prefixTable"] : "";
    if (prefix.empty()) prefix = req.Query("prefixTable");
    svc_.RestoreByType(lease, req.Param("type"), file->path(), prefix);
    WriteJSON(res, 200, Success("Restore berhasil"));
  });
}

namespace {
BodyBound RestoreBound(uint64_t limit, const std::string& failure) {
  return UploadBound(limit, [message = failure + ": berkas backup melebihi batas " +
                                       service::SizeText(limit)](Request&, Response& res) {
    WriteJSON(res, 413, Failure(message));
  });
}
}  // namespace

BodyBound BackupHandler::FullRestoreBound() const {
  return RestoreBound(svc_.options().full_file_bytes, "Gagal restore database pelaporan");
}

BodyBound BackupHandler::TypeRestoreBound() const {
  return RestoreBound(svc_.options().type_file_bytes, "Gagal restore");
}

void RegisterBackupRoutes(Router& root, BackupHandler& h) {
  root.Get("/api/backup/progress", [&h](Request& q, Response& s) { h.ProgressSSE(q, s); });
  root.Get("/api/backup/dbpelaporan-full-backup", [&h](Request& q, Response& s) { h.FullBackup(q, s); });
  root.Post("/api/backup/dbpelaporan-full-restore", h.FullRestoreBound(),
            [&h](Request& q, Response& s) { h.FullRestore(q, s); });
  root.Get("/api/backup/{type}-backup-file", [&h](Request& q, Response& s) { h.BackupByType(q, s); });
  root.Post("/api/backup/{type}-restore-file", h.TypeRestoreBound(),
            [&h](Request& q, Response& s) { h.RestoreByType(q, s); });
}

}  // namespace rovalt::http
