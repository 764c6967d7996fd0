#include "http/upload_reader.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "platform/platform.h"

namespace rovalt::http {
namespace {
namespace fs = std::filesystem;

// Value fields are short settings (prefix, period); a form whose values alone exceed this is
// not one of ours.
constexpr size_t kValueLimit = size_t{10} << 20;

using utils::Lower;

// Spilled parts live in a folder only the server's user can enter, so the uploaded content is
// never readable by others, even while a file is being created. Removed at scope end.
class SpillDir {
 public:
  SpillDir() = default;
  SpillDir(const SpillDir&) = delete;
  SpillDir& operator=(const SpillDir&) = delete;
  ~SpillDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }

  fs::path NewFile() {
    if (path_.empty()) Create();
    return path_ / ("part-" + std::to_string(++count_));
  }

 private:
  void Create() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path p = fs::path(platform::TempDir()) /
                   ("rovalt-upload-" + std::to_string(rd()) + std::to_string(rd()));
      std::error_code ec;
      if (!fs::create_directory(p, ec)) continue;
      fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
      if (ec) {
        fs::remove(p, ec);
        break;
      }
      path_ = p;
      return;
    }
    throw Error("gagal membuat folder sementara untuk upload");
  }

  fs::path path_;
  int count_ = 0;
};

struct FilePart {
  std::string name;
  std::string filename;
  std::string bytes;  // the content while it is held in memory
  fs::path spilled;   // the temporary file, once the content went there
  std::ofstream out;
  uint64_t size = 0;
};

// Gathers a multipart form as it streams by: the first value of each value field, and the first
// non-empty file of each file field (the only one a lookup by name can reach; later files of the
// field are passed over unread) — or, with `keep_all`, every file part, up to `max_file_bytes` of
// content in all (0: no bound).
class FormCollector {
  // First member, so the folder goes only after every file in it was closed.
  SpillDir spill_;

 public:
  FormCollector() = default;
  FormCollector(bool keep_all, uint64_t max_file_bytes)
      : keep_all_(keep_all), max_file_bytes_(max_file_bytes) {}

  std::map<std::string, std::string> values;
  std::deque<FilePart> files;
  std::string failure;  // our own failure (not the client's), which stopped the reading

  bool OnPart(const MultipartPart& part) {
    if (!Finish()) return false;
    value_ = nullptr;
    file_ = nullptr;
    skipping_file_ = false;
    if (part.filename.empty()) {
      if (!values.count(part.name)) value_ = &values[part.name];
      return true;
    }
    if (!keep_all_) {
      auto kept = std::find_if(files.begin(), files.end(),
                               [&](const FilePart& f) { return f.name == part.name; });
      if (kept != files.end() && kept->size > 0) {
        skipping_file_ = true;
        return true;
      }
      // An empty part kept for the field gives way to this one.
      if (kept != files.end()) {
        file_ = &*kept;
        file_->filename = part.filename;
        return true;
      }
    }
    file_ = &files.emplace_back();
    file_->name = part.name;
    file_->filename = part.filename;
    return true;
  }

  bool OnData(const char* data, size_t n) {
    if (skipping_file_) return true;
    value_bytes_ += file_ ? 0 : n;
    if (value_bytes_ > kValueLimit) {
      parse_error_ = "isian form melebihi 10 MiB";
      return false;
    }
    if (value_) value_->append(data, n);
    if (!file_) return true;
    file_->size += n;
    file_bytes_ += n;
    if (max_file_bytes_ && file_bytes_ > max_file_bytes_) {
      failure = "berkas unggahan melebihi batas " + std::to_string(max_file_bytes_ >> 20) + " MiB";
      return false;
    }
    if (file_->spilled.empty() && memory_ + file_->bytes.size() + n > kMultipartMemoryLimit) {
      if (!Spill()) return false;
    }
    if (file_->spilled.empty()) {
      file_->bytes.append(data, n);
    } else if (!file_->out.write(data, static_cast<std::streamsize>(n))) {
      failure = "gagal menulis bagian upload ke berkas sementara";
      return false;
    }
    return true;
  }

  // Ends the part being read.
  bool Finish() {
    if (!file_) return true;
    memory_ += file_->bytes.size();
    if (!file_->spilled.empty()) {
      file_->out.close();
      if (!file_->out) {
        failure = "gagal menulis bagian upload ke berkas sementara";
        return false;
      }
    }
    return true;
  }

  const std::string& parse_error() const { return parse_error_; }

 private:
  bool Spill() {
    try {
      file_->spilled = spill_.NewFile();
    } catch (const Error& e) {
      failure = e.what();
      return false;
    }
    file_->out.open(file_->spilled, std::ios::binary | std::ios::trunc);
    file_->out.write(file_->bytes.data(), static_cast<std::streamsize>(file_->bytes.size()));
    std::string().swap(file_->bytes);
    if (!file_->out) {
      failure = "gagal menulis bagian upload ke berkas sementara";
      return false;
    }
    return true;
  }

  bool keep_all_ = false;
  bool skipping_file_ = false;  // a later file of a field that already has its file
  uint64_t max_file_bytes_ = 0;
  uint64_t file_bytes_ = 0;
  std::string* value_ = nullptr;
  FilePart* file_ = nullptr;
  size_t memory_ = 0;
  size_t value_bytes_ = 0;
  std::string parse_error_;
};

// The part's whole content, or nullopt when its temporary file cannot be read back.
std::optional<std::string> TakeContent(FilePart& part) {
  if (part.spilled.empty()) return std::move(part.bytes);
  std::ifstream in(part.spilled, std::ios::binary);
  std::string content(part.size, '\0');
  if (!in.read(content.data(), static_cast<std::streamsize>(content.size()))) return std::nullopt;
  return content;
}

std::optional<utils::UploadedFile> PickFile(FormCollector& form,
                                            const std::vector<std::string>& fields,
                                            std::map<std::string, std::string>& params) {
  auto take = [&](FilePart& part) -> std::optional<utils::UploadedFile> {
    if (part.size == 0) return std::nullopt;
    auto content = TakeContent(part);
    if (!content) return std::nullopt;
    return utils::UploadedFile{part.filename, std::move(*content), params};
  };
  for (const std::string& field : fields) {
    for (FilePart& part : form.files) {
      if (part.name != field) continue;
      if (auto file = take(part)) return file;
    }
  }
  for (FilePart& part : form.files) {
    if (auto file = take(part)) return file;
  }
  return std::nullopt;
}

// Reads the whole form into `form`; throws the reading's failure.
void CollectForm(const Request& req, FormCollector& form) {
  const bool ok = req.read_multipart(
      [&](const MultipartPart& part) { return form.OnPart(part); },
      [&](const char* data, size_t n) { return form.OnData(data, n); });
  if (!form.failure.empty()) throw Error(form.failure);
  if (!ok || !form.Finish()) {
    if (!form.failure.empty()) throw Error(form.failure);
    const std::string cause =
        form.parse_error().empty() ? "isi multipart tidak dapat dibaca" : form.parse_error();
    throw Error("gagal membaca upload berkas (multipart error: " + cause + ")");
  }
}

utils::UploadedFile ReadMultipart(const Request& req, const std::vector<std::string>& fields,
                                  std::map<std::string, std::string> params) {
  FormCollector form;
  CollectForm(req, form);
  for (auto& [name, value] : form.values) params[name] = std::move(value);
  if (auto file = PickFile(form, fields, params)) return std::move(*file);
  // The form consumed the body, so nothing is left to read as a raw upload.
  throw Error("berkas upload tidak ditemukan pada request");
}

}  // namespace

std::vector<utils::UploadedFile> ReadUploadedFiles(const Request& req, uint64_t max_bytes) {
  std::map<std::string, std::string> params;
  for (const auto& [name, value] : req.query_params) params.emplace(name, value);  // first value
  const std::string limit = "berkas unggahan melebihi batas " + std::to_string(max_bytes >> 20) + " MiB";
  std::vector<utils::UploadedFile> out;
  if (Lower(req.Header("Content-Type")).find("application/json") != std::string::npos) {
    std::string body;
    if (req.multipart) {
      if (!req.read_body([&](const char* data, size_t n) {
            if (body.size() + n > max_bytes * 2 + 4096) return false;  // Base64 of at most max_bytes
            return body.append(data, n), true;
          }))
        throw Wrap("gagal membaca body JSON", "body tidak terbaca sampai habis");
    }
    out.push_back(utils::ReadJsonUpload(req.multipart ? body : req.body, std::move(params)));
    if (out.back().Bytes.size() > max_bytes) throw Error(limit);
    return out;
  }
  if (!req.multipart) {
    if (utils::TrimSpace(req.body).empty()) return out;
    throw Error("permintaan bukan form multipart");
  }
  FormCollector form(true, max_bytes);
  CollectForm(req, form);
  for (auto& [name, value] : form.values) params[name] = std::move(value);
  for (FilePart& part : form.files) {
    if (part.size == 0) continue;
    auto content = TakeContent(part);
    if (!content) throw Error("gagal membaca kembali bagian upload " + part.filename);
    out.push_back(utils::UploadedFile{part.filename, std::move(*content), params});
  }
  return out;
}

uint64_t UploadBodyBound(std::string_view content_type, uint64_t max_file_bytes) {
  const std::string type = Lower(content_type);
  if (type.find("application/json") != std::string::npos)
    return (max_file_bytes + 2) / 3 * 4 + kJsonFraming;
  if (type.find("multipart") != std::string::npos) return max_file_bytes + kFormFraming;
  return max_file_bytes;
}

namespace {
void RefuseUpload(Response& res, uint64_t max_file_bytes) {
  JSON(res, 413, "02",
       "berkas unggahan melebihi batas " + std::to_string(max_file_bytes >> 20) + " MiB");
}
}  // namespace

Handler LimitUpload(uint64_t max_file_bytes, Handler next) {
  return [max_file_bytes, next = std::move(next)](Request& req, Response& res) {
    const auto length = ParseInteger(req.Header("Content-Length"));
    if (length && *length > 0 &&
        static_cast<uint64_t>(*length) > UploadBodyBound(req.Header("Content-Type"), max_file_bytes))
      return RefuseUpload(res, max_file_bytes);
    next(req, res);
  };
}

BodyBound UploadBound(uint64_t max_file_bytes, Handler refuse) {
  BodyBound bound;
  bound.max_bytes = [max_file_bytes](std::string_view type) {
    return UploadBodyBound(type, max_file_bytes);
  };
  bound.refuse = refuse ? std::move(refuse) : [max_file_bytes](Request&, Response& res) {
    RefuseUpload(res, max_file_bytes);
  };
  return bound;
}

utils::UploadedFile ReadUploadedFile(const Request& req, const std::vector<std::string>& fields) {
  std::map<std::string, std::string> params;
  for (const auto& [name, value] : req.query_params) params.emplace(name, value);  // first value

  if (Lower(req.Header("Content-Type")).find("application/json") != std::string::npos) {
    if (!req.multipart) return utils::ReadJsonUpload(req.body, std::move(params));
    std::string body;
    if (!req.read_body([&](const char* data, size_t n) { return body.append(data, n), true; })) {
      throw Wrap("gagal membaca body JSON", "body tidak terbaca sampai habis");
    }
    return utils::ReadJsonUpload(body, std::move(params));
  }
  if (req.multipart) {
    return ReadMultipart(req, fields.empty() ? kDefaultUploadFields : fields, std::move(params));
  }
  if (req.body.empty()) throw Error("berkas upload tidak ditemukan pada request");
  const std::string_view trimmed = utils::TrimSpace(req.body);
  if (!trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[')) {
    try {
      return utils::ReadJsonUpload(req.body, params);
    } catch (const Error&) {
      // Not the JSON upload form after all: the bytes are the file.
    }
  }
  utils::UploadedFile file;
  auto name = params.find("filename");
  file.Filename = name != params.end() && !name->second.empty()
                      ? name->second
                      : std::string(utils::kDefaultUploadFilename);
  file.Bytes = req.body;
  file.Params = std::move(params);
  return file;
}

}  // namespace rovalt::http
