// Run folders, their sweep and lookup, checked writes and the archive writer.
#include "pkg/utils/run_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pkg/utils/error.h"

namespace rovalt::utils {
namespace fs = std::filesystem;

namespace {

// Reads errno at the moment of the call, so it has to run before any later call, such as a close,
// can overwrite the value.
std::string Errno() { return std::strerror(errno); }

std::string ZipErr(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

// Without a time of its own every entry shows the same stamp, so two runs over the same data
// give the same archive. The DOS epoch 1980-01-01 is day 1, month 1, year 0.
constexpr zip_uint16_t kDosEpochDate = (1 << 5) | 1;

// Falls back to /tmp when the system reports no usable temp folder, so callers get a path instead
// of an exception.
fs::path TempDir() {
  std::error_code ec;
  fs::path t = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : t;
}

// Leaving out digits makes each run folder name belong to one prefix: if "a1" were allowed, its
// folder "a12" would also match the prefix "a". Without "/" and "." a prefix cannot lead out of
// the temp folder either.
bool IsPrefix(std::string_view prefix) {
  if (prefix.empty()) return false;
  for (char c : prefix)
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

// A NUL is refused because c_str() would end the name there, so the name checked and the name used
// would differ.
bool IsBareName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Real folders of this user only: a planted link or someone else's folder is never used.
bool IsOwnRunFolder(std::string_view prefix, const fs::path& p, struct stat* st) {
  // lstat describes a link itself, so a link to a folder fails S_ISDIR. The name is tested first;
  // `st` is filled only when it matches.
  return IsRunFolderName(prefix, p.filename().string()) && ::lstat(p.c_str(), st) == 0 && S_ISDIR(st->st_mode) &&
         st->st_uid == ::geteuid();
}

template <typename Fn>
void ForEachOwnRunFolder(std::string_view prefix, Fn&& fn) {
  if (!IsPrefix(prefix)) return;
  std::error_code ec;
  // An unreadable temp folder or a failing step ends the walk quietly, and callers keep what they
  // collected until then.
  for (fs::directory_iterator it(TempDir(), ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (IsOwnRunFolder(prefix, it->path(), &st)) fn(it->path(), st);
  }
}

// A source file opened now, without following a link, and read by libzip while it writes.
zip_source_t* FileSource(zip_t* za, const std::string& path, std::string* cause) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *cause = Errno();
    return nullptr;
  }
  struct stat st {};
  // The check is made on the open descriptor, not the path, so it holds for the very file that
  // will be read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *cause = "bukan berkas biasa";
    ::close(fd);
    return nullptr;
  }
  // From here on the FILE owns the descriptor, so only fclose may close it.
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    *cause = Errno();
    ::close(fd);
    return nullptr;
  }
  // Start 0 and length -1 mean the whole file. Once the source exists, libzip closes `f` with it;
  // only a failed call leaves that to this method.
  zip_source_t* src = zip_source_filep(za, f, 0, -1);
  if (!src) {
    *cause = ZipErr(za);
    std::fclose(f);
  }
  return src;
}

// Little-endian, at most four bytes: 50 4b 05 06 is read from the last byte down and gives
// 0x06054b50.
uint32_t Le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// libzip turns every date into a calendar time and back, so a date field of 0 (no date at all)
// cannot pass through it; it is written into the finished archive's local and central headers
// instead. Only the header date fields change, so sizes and checksums stay valid. Returns "" or
// the cause.
std::string ClearEntryDates(const std::string& path, size_t entries) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Errno();
  struct Closer {
    int fd;
    // A returned Errno() is built before this destructor runs, so the close cannot change the
    // cause.
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto read_at = [&](unsigned char* buf, size_t n, off_t at) {
    return ::pread(fd, buf, n, at) == static_cast<ssize_t>(n);
  };
  const unsigned char zero[2] = {0, 0};
  auto clear_at = [&](off_t at) { return ::pwrite(fd, zero, 2, at) == 2; };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 22) return "arsip terlalu pendek";
  unsigned char eocd[22];
  // The writer sets no archive comment, so the end record is the last 22 bytes.
  if (!read_at(eocd, 22, st.st_size - 22) || Le(eocd, 4) != 0x06054b50) return "akhir arsip tidak ditemukan";
  // Offset 10 holds the total number of entries and offset 16 the start of the central directory.
  const uint32_t count = Le(eocd + 10, 2), dir_at = Le(eocd + 16, 4);
  // All-ones fields mean that the real value is in a ZIP64 record, which is not read here.
  if (count != entries || count == 0xFFFF || dir_at == 0xFFFFFFFF) return "susunan arsip tidak dikenal";
  off_t at = dir_at;
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char c[46];
    if (!read_at(c, 46, at) || Le(c, 4) != 0x02014b50) return "direktori arsip rusak";
    const uint32_t local = Le(c + 42, 4);
    unsigned char l[30];
    if (local == 0xFFFFFFFF || !read_at(l, 30, local) || Le(l, 4) != 0x04034b50) return "entri arsip rusak";
    // The date sits at offset 14 of a central header but at 12 of a local one. The time fields
    // before them are already 0 from ZipEntries.
    if (!clear_at(at + 14) || !clear_at(static_cast<off_t>(local) + 12)) return Errno();
    // A central header is 46 fixed bytes plus name, extra field and comment: with the name
    // "data.csv" and nothing else, the next one starts 54 bytes on.
    at += 46 + Le(c + 28, 2) + Le(c + 30, 2) + Le(c + 32, 2);
  }
  return "";
}

}  // namespace

bool IsRunFolderName(std::string_view prefix, std::string_view name) {
  if (prefix.empty() || name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

fs::path MakeRunFolder(std::string_view prefix) {
  if (!IsPrefix(prefix)) throw Error("gagal membuat direktori sementara: awalan tidak valid");
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Nanoseconds since 1970 have 19 digits in this era, so folder names of one prefix sort as
    // text in order of time. FindInRunFolders relies on this.
    fs::path dir = TempDir() / (std::string(prefix) + std::to_string(ns + attempt));
    if (::mkdir(dir.c_str(), 0700) == 0) {
      ::chmod(dir.c_str(), 0700);  // the umask never widens it, but may narrow it
      return dir;
    }
    // Only a taken name is worth another try; a cause such as a missing permission would fail the
    // same way again.
    if (errno != EEXIST) throw Error("gagal membuat direktori sementara: " + Errno());
  }
  throw Error("gagal membuat direktori sementara: " + std::string(std::strerror(EEXIST)));
}

void SweepRunFolders(std::string_view prefix, std::chrono::seconds max_age) {
  const auto now = std::chrono::system_clock::now();
  // Folders are collected first and removed after the walk, so the directory does not change under
  // its iterator.
  std::vector<fs::path> old;
  ForEachOwnRunFolder(prefix, [&](const fs::path& p, const struct stat& st) {
    if (now - std::chrono::system_clock::from_time_t(st.st_mtime) > max_age) old.push_back(p);
  });
  for (const auto& p : old) {
    std::error_code rm;
    // A failed removal is ignored, and the folder stays a candidate for the next sweep.
    fs::remove_all(p, rm);
  }
}

std::vector<fs::path> OwnRunFolders(std::string_view prefix) {
  std::vector<fs::path> out;
  ForEachOwnRunFolder(prefix, [&](const fs::path& p, const struct stat&) { out.push_back(p); });
  return out;
}

std::string FindInRunFolders(std::string_view prefix, const std::string& name) {
  if (!IsBareName(name)) return "";
  std::string best;
  ForEachOwnRunFolder(prefix, [&](const fs::path& p, const struct stat&) {
    const fs::path cand = p / name;
    struct stat fst {};
    // Candidates differ only in the digits of their folder, so the greatest path is the one from
    // the latest run.
    if (::lstat(cand.c_str(), &fst) == 0 && S_ISREG(fst.st_mode) && cand.string() > best) best = cand.string();
  });
  return best;
}

std::string WriteChecked(const std::string& path, std::string_view bytes) {
  const std::string base = fs::path(path).filename().string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return "tidak dapat membuat " + base + ": " + Errno();
  size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from `done`. Empty input skips it
  // and leaves an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so a general I/O error stands in for the cause.
      std::string e = n == 0 ? std::string(std::strerror(EIO)) : Errno();
      ::close(fd);
      return "tidak dapat menulis " + base + ": " + e;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return "tidak dapat menutup " + base + ": " + Errno();
  return "";
}

void ZipEntries(const std::string& zip_path, const std::vector<ArchiveEntry>& entries, const ZipOptions& options) {
  const int fd = ::open(zip_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Thrown directly and not through `fail`, which would unlink a file that this call did not
  // create.
  if (fd < 0) throw Error("gagal membuat berkas zip: " + Errno());
  ::close(fd);
  // Does not return. `msg` must be complete before the call, since zip_discard frees the archive
  // its error text comes from; pass nullptr once the archive is closed or discarded.
  auto fail = [&](zip_t* za, const std::string& msg) {
    if (za) zip_discard(za);
    ::unlink(zip_path.c_str());
    throw Error(msg);
  };
  int err = 0;
  zip_t* za = zip_open(zip_path.c_str(), ZIP_TRUNCATE, &err);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    fail(nullptr, "gagal membuat berkas zip: " + msg);
  }
  for (const auto& e : entries) {
    if (!IsBareName(e.name)) fail(za, "gagal menambah " + e.name + " ke berkas zip: nama tidak valid");
    std::string cause;
    // The buffer is not copied, so the bytes of each entry must stay alive until zip_close reads
    // them.
    zip_source_t* src = e.source.empty() ? zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0)
                                         : FileSource(za, e.source, &cause);
    if (!src) fail(za, "gagal menambah " + e.name + " ke berkas zip: " + (cause.empty() ? ZipErr(za) : cause));
    // On success the archive owns `src`; on failure it is still ours to free. Without an overwrite
    // flag a repeated name is an error, which fails the whole archive.
    const zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) zip_source_free(src);
    const auto i = static_cast<zip_uint64_t>(idx);
    // A negative `idx` stops the chain at once, so its converted value is never used.
    if (idx < 0 || zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(za, i, 0, kDosEpochDate, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, 0) != 0)
      fail(za, "gagal menambah " + e.name + " ke berkas zip: " + ZipErr(za));
  }
  // libzip writes nothing for an archive without entries; the portal still expects one.
  if (entries.empty()) {
    zip_discard(za);
    static const unsigned char kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
    const std::string e = WriteChecked(zip_path, std::string_view(reinterpret_cast<const char*>(kEmpty), 22));
    if (!e.empty()) fail(nullptr, "gagal menyelesaikan berkas zip: " + e);
    return;
  }
  // Sources are read and compressed only now, so a read error of a source file surfaces here.
  // After a failed close the archive is still open and has to be discarded.
  if (zip_close(za) != 0) fail(za, "gagal menyelesaikan berkas zip: " + ZipErr(za));
  if (!options.dos_epoch_date) {
    // The headers exist on disk only after the close, so the dates cannot be cleared earlier.
    const std::string e = ClearEntryDates(zip_path, entries.size());
    if (!e.empty()) fail(nullptr, "gagal menyelesaikan berkas zip: " + e);
  }
}

}  // namespace rovalt::utils
