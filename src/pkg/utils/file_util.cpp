#include "pkg/utils/file_util.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::utils {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kRegularFileType = 0100000;  // S_IFREG, as unzip tools expect in the mode
// 1980-01-01 00:00, the first DOS date: an entry's stamp of its own is the same in every run and
// time zone (a date of 0 is no date, and libzip turns it into one by the local clock's rules).
constexpr zip_uint16_t kDosEpochDate = (1 << 5) | 1;


// Archives inside the export (attachment bundles) are already compressed, and the regulator's
// checker wants the "un-a" markers byte-for-byte with their own time and mode.
bool StoredUncompressed(const fs::path& file) {
  const std::string ext = Lower(file.extension().string());
  if (ext == ".zip" || ext == ".gz" || ext == ".rar") return true;
  return ext == ".ready" && Lower(file.string()).find("un-a") != std::string::npos;
}

std::string ZipMessage(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using OpenEntry = std::unique_ptr<zip_file_t, FileCloser>;

// A libzip error structure that is released however the caller leaves.
struct ZipErrorText {
  ZipErrorText() { zip_error_init(&ze); }
  explicit ZipErrorText(int code) { zip_error_init_with_code(&ze, code); }
  ~ZipErrorText() { zip_error_fini(&ze); }
  std::string str() { return zip_error_strerror(&ze); }
  zip_error_t ze;
};

// A deflated entry's header: its name and method, the first DOS date, no attributes of its own.
bool SetDeflateHeader(zip_t* za, zip_uint64_t i) {
  return zip_file_set_dostime(za, i, 0, kDosEpochDate, 0) == 0 &&
         zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, 0) == 0;
}

// The text of a zip_open error code.
std::string OpenErrorText(int err) { return ZipErrorText(err).str(); }

// Opens `zip_path` for writing (created or truncated first, as ZipFolder explains).
zip_t* CreateZip(const std::string& zip_path) {
  if (!std::ofstream(zip_path, std::ios::binary | std::ios::trunc)) {
    throw Wrap("gagal membuat file zip", "tidak dapat membuat " + zip_path);
  }
  // The probe only proves the folder takes the file. libzip is then given no file at all: an
  // existing one is opened as an archive first, and under load that open was seen to come back
  // read-only, while a new archive is written beside its name and renamed on close.
  std::error_code gone;
  fs::remove(zip_path, gone);
  int err = 0;
  zip_t* za = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) throw Wrap("gagal membuat file zip", OpenErrorText(err));
  return za;
}

// libzip deletes an archive without entries; an empty one is written as its end record alone.
void WriteEmptyZip(const std::string& zip_path) {
  const char kEmptyZip[22] = {'P', 'K', 5, 6};
  std::ofstream out(zip_path, std::ios::binary | std::ios::trunc);
  out.write(kEmptyZip, sizeof kEmptyZip);
  if (!out.flush()) throw Wrap("gagal membuat file zip", "tidak dapat menulis " + zip_path);
}

// Closes `za`, or discards it and throws "gagal menulis file zip: <cause>".
void CloseZip(zip_t* za) {
  if (zip_close(za) != 0) {
    std::string msg = ZipMessage(za);
    zip_discard(za);
    throw Wrap("gagal menulis file zip", msg);
  }
}

class FolderZipper {
 public:
  FolderZipper(zip_t* za, fs::path root, int level)
      : za_(za), root_(std::move(root)), level_(level) {}

  void Walk(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::directory_entry> items;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      items.push_back(*it);
    }
    if (ec) throw Wrap("gagal membaca folder " + dir.string(), ec.message());
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      return a.path().filename().string() < b.path().filename().string();
    });
    for (const auto& item : items) {
      if (item.is_symlink(ec) ? false : item.is_directory(ec)) {
        Walk(item.path());
      } else if (item.is_regular_file(ec)) {
        Add(item.path());
      }
    }
  }

  int added() const { return added_; }

 private:
  void Add(const fs::path& file) {
    // Sources are read only when the archive is closed; a file that cannot be opened must end
    // the walk here, in walk order.
    if (!std::ifstream(file, std::ios::binary)) {
      throw Error("gagal membuka file " + file.string());
    }
    std::string name = fs::relative(file, root_).generic_string();
    std::replace(name.begin(), name.end(), '\\', '/');
    zip_source_t* src = zip_source_file(za_, file.c_str(), 0, -1);
    if (!src) throw Wrap("gagal menambah " + name + " ke zip", ZipMessage(za_));
    const zip_int64_t idx = zip_file_add(za_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      throw Wrap("gagal menambah " + name + " ke zip", ZipMessage(za_));
    }
    ++added_;
    const auto i = static_cast<zip_uint64_t>(idx);
    bool ok;
    if (StoredUncompressed(file)) {
      std::error_code ec;
      const auto perms = static_cast<uint32_t>(fs::status(file, ec).permissions()) & 07777;
      const auto mtime = std::chrono::system_clock::to_time_t(
          std::chrono::file_clock::to_sys(fs::last_write_time(file, ec)));
      ok = zip_set_file_compression(za_, i, ZIP_CM_STORE, 0) == 0 &&
           zip_file_set_mtime(za_, i, mtime, 0) == 0 &&
           zip_file_set_external_attributes(za_, i, 0, ZIP_OPSYS_UNIX,
                                            (kRegularFileType | perms) << 16) == 0;
    } else {
      ok = zip_set_file_compression(za_, i, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level_)) == 0 &&
           SetDeflateHeader(za_, i);
    }
    if (!ok) throw Wrap("gagal menyiapkan entri zip " + name, ZipMessage(za_));
  }

  zip_t* za_;
  fs::path root_;
  int level_;
  int added_ = 0;
};

}  // namespace

void ZipFolder(const std::string& src_dir, const std::string& zip_path, int deflate_level) {
  // libzip creates its file only on close; creating it first reports a bad target the way the
  // callers expect and gives the archive rw-rw-rw- (libzip keeps an existing file's mode).
  zip_t* za = CreateZip(zip_path);
  // libzip reads level 0 as its best (9), several times slower than zlib's usual 6.
  FolderZipper zipper(za, src_dir, deflate_level == 0 ? 6 : deflate_level);
  std::string walk_error;
  try {
    zipper.Walk(src_dir);
  } catch (const Error& e) {
    walk_error = e.what();
  } catch (...) {
    zip_discard(za);
    throw;
  }
  if (zipper.added() == 0) {
    // libzip deletes an archive without entries; an empty export is still a valid, empty ZIP.
    zip_discard(za);
    WriteEmptyZip(zip_path);
  } else if (zip_close(za) != 0) {
    std::string msg = ZipMessage(za);
    zip_discard(za);
    if (walk_error.empty()) throw Wrap("gagal menulis file zip", msg);
  }
  if (!walk_error.empty()) throw Error(walk_error);
}

void ZipFiles(const std::vector<ZipInput>& files, const std::string& zip_path, int deflate_level) {
  for (const ZipInput& f : files)
    if (!std::ifstream(f.file, std::ios::binary)) throw Error("gagal membuka file " + f.file);
  if (files.empty()) return WriteEmptyZip(zip_path);
  zip_t* za = CreateZip(zip_path);
  for (const ZipInput& f : files) {
    zip_source_t* src = zip_source_file(za, f.file.c_str(), 0, -1);
    const zip_int64_t idx = src ? zip_file_add(za, f.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0 && src) zip_source_free(src);
    const auto i = static_cast<zip_uint64_t>(idx);
    if (idx < 0 ||
        zip_set_file_compression(za, i, ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(deflate_level == 0 ? 6 : deflate_level)) != 0 ||
        !SetDeflateHeader(za, i)) {
      std::string msg = ZipMessage(za);
      zip_discard(za);
      throw Wrap("gagal menambah " + f.name + " ke zip", msg);
    }
  }
  CloseZip(za);
}

void ZipOneFile(const std::string& file, const std::string& zip_path, int deflate_level) {
  ZipFiles({{file, fs::path(file).filename().string()}}, zip_path, deflate_level);
}

void JoinZips(const std::vector<std::string>& parts, const std::string& zip_path) {
  zip_t* out = CreateZip(zip_path);
  std::vector<zip_t*> open;  // the parts are read when `out` is closed
  auto fail = [&](const std::string& what, const std::string& msg) {
    zip_discard(out);
    for (zip_t* p : open) zip_discard(p);
    return Wrap(what, msg);
  };
  for (const std::string& part : parts) {
    int err = 0;
    zip_t* in = zip_open(part.c_str(), ZIP_RDONLY, &err);
    if (!in) throw fail("gagal membaca " + part, OpenErrorText(err));
    open.push_back(in);
    const zip_int64_t n = zip_get_num_entries(in, 0);
    for (zip_int64_t e = 0; e < n; ++e) {
      const auto k = static_cast<zip_uint64_t>(e);
      const char* name = zip_get_name(in, k, ZIP_FL_ENC_RAW);
      // The compressed bytes as they stand: the part was deflated where it was written.
      zip_source_t* src = name ? zip_source_zip(out, in, k, ZIP_FL_COMPRESSED, 0, -1) : nullptr;
      const zip_int64_t idx = src ? zip_file_add(out, name, src, ZIP_FL_ENC_UTF_8) : -1;
      if (idx < 0 && src) zip_source_free(src);
      if (idx < 0 || !SetDeflateHeader(out, static_cast<zip_uint64_t>(idx)))
        throw fail("gagal menambah " + std::string(name ? name : part) + " ke zip", ZipMessage(out));
    }
  }
  if (zip_close(out) != 0) throw fail("gagal menulis file zip", ZipMessage(out));
  for (zip_t* p : open) zip_discard(p);
}

void CopyFile(const std::string& src, const std::string& dst) {
  std::ifstream in(src, std::ios::binary);
  if (!in) throw Error("gagal membuka file sumber: " + src);
  std::ofstream out(dst, std::ios::binary | std::ios::trunc);
  if (!out) throw Error("gagal membuat file tujuan: " + dst);
  if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  if (in.bad() || !out.flush()) throw Error("gagal menyalin file " + src + " ke " + dst);
}

bool IsSafeZipEntryName(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

struct ZipReader::Archive {
  zip_t* za = nullptr;
  ~Archive() {
    if (za) zip_discard(za);
  }
};

ZipReader::ZipReader(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {
  zip_t* za = archive_->za;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0) throw Wrap("arsip zip tidak valid", ZipMessage(za));
  if (static_cast<uint64_t>(n) > kMaxEntries) {
    throw ZipTooLarge("arsip zip berisi terlalu banyak entri (" + std::to_string(n) + ", batas 100000)");
  }
  uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE)) {
      throw Wrap("arsip zip tidak valid", ZipMessage(za));
    }
    const std::string name = st.name;
    if (!IsSafeZipEntryName(name)) throw Error("nama entri zip tidak aman: " + name);
    if (st.size > kMaxTotalBytes - total) throw ZipTooLarge("ukuran isi arsip zip melebihi batas 4 GiB");
    total += st.size;
    if (name.back() == '/') continue;
    entries_.push_back({name, st.size, (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : st.size});
    index_.push_back(i);
  }
}

ZipReader ZipReader::FromBytes(std::string_view bytes) {
  auto archive = std::make_unique<Archive>();
  ZipErrorText err;
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err.ze);
  if (src) {
    archive->za = zip_open_from_source(src, ZIP_RDONLY, &err.ze);
    if (!archive->za) zip_source_free(src);  // the archive owns its source only once open
  }
  if (!archive->za) throw Wrap("arsip zip tidak valid", err.str());
  return ZipReader(std::move(archive));
}

ZipReader ZipReader::FromFile(const std::string& path) {
  auto archive = std::make_unique<Archive>();
  int code = 0;
  archive->za = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive->za) throw Wrap("arsip zip tidak valid", ZipErrorText(code).str());
  return ZipReader(std::move(archive));
}

ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::string ZipReader::Read(size_t i, uint64_t limit) {
  std::string out;
  ReadStream(i, [&](const char* data, size_t n) {
    out.append(data, n);
    return true;
  }, limit);
  return out;
}

void ZipReader::ReadStream(size_t i, const std::function<bool(const char*, size_t)>& on_data,
                           uint64_t limit) {
  const ZipEntry& entry = entries_.at(i);
  const std::string context = "gagal membaca entri zip " + entry.name;
  OpenEntry f(zip_fopen_index(archive_->za, index_[i], 0));
  if (!f) throw Wrap(context, ZipMessage(archive_->za));
  std::vector<char> buf(64 * 1024);
  uint64_t got = 0;
  zip_int64_t n;
  while ((n = zip_fread(f.get(), buf.data(), buf.size())) > 0) {
    got += static_cast<uint64_t>(n);
    if (got > limit) {
      throw ZipTooLarge("entri zip " + entry.name + " melebihi batas " +
                             std::to_string(limit) + " byte");
    }
    if (got > entry.size) break;
    if (!on_data(buf.data(), static_cast<size_t>(n))) return;
  }
  if (n < 0) throw Wrap(context, zip_error_strerror(zip_file_get_error(f.get())));
  if (got != entry.size) throw Wrap(context, "ukuran isi tidak sesuai dengan arsip");
}

}  // namespace rovalt::utils
