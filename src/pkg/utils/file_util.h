#pragma once
// Files and ZIP archives: packing an export folder into one archive, copying a file, and reading
// uploaded archives safely for the importers.
//
// No state is kept; several calls may work on different paths at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/utils/error.h"

namespace rovalt::utils {

// Writes `zip_path` (created or truncated, rw-rw-rw- less the umask) holding every regular file
// below `src_dir`, depth first, each folder's entries in name order, named by the path relative
// to `src_dir` with "/" separators. Files ending in ".zip", ".gz" or ".rar", and ".ready" files
// whose lower-cased full path contains "un-a", are stored uncompressed with their modification
// time and permissions (the regulator's checker compares those); every other file is deflated
// with a header that carries only its name and method. `zip_path` must lie outside `src_dir`.
// Throws rovalt::Error "gagal membuat file zip: <cause>" when the archive cannot be created, and
// the first failure of the walk or of writing otherwise (the entries added so far are still
// written).
// `deflate_level` 1 (fastest) to 9 (smallest); 0 is zlib's default (6).
void ZipFolder(const std::string& src_dir, const std::string& zip_path, int deflate_level = 0);

// One file of an archive ZipFiles writes: the file to read and the entry's name.
struct ZipInput {
  std::string file;
  std::string name;
};
// Writes `zip_path` holding `files` in that order, each deflated under its own name with the
// header ZipFolder gives a deflated entry, so that the same files give the same bytes. No files
// give a valid, empty archive. Throws rovalt::Error when a file cannot be read or the archive
// written; REQUIRES: the names are distinct.
void ZipFiles(const std::vector<ZipInput>& files, const std::string& zip_path, int deflate_level = 0);
// Writes `zip_path` holding `file` alone under its bare name, deflated with the header ZipFolder
// gives a deflated entry. Several calls may run at once on different paths. Throws rovalt::Error
// when the file cannot be read or the archive written.
void ZipOneFile(const std::string& file, const std::string& zip_path, int deflate_level = 0);
// Writes `zip_path` holding the entries of the archives `parts`, in that order, their compressed
// bytes copied as they stand (each deflated entry as ZipFolder heads it): the deflating is done
// where the parts were written, possibly side by side. Throws rovalt::Error when a part cannot
// be read or the archive written.
void JoinZips(const std::vector<std::string>& parts, const std::string& zip_path);

// Copies every byte of `src` into `dst` (created or truncated, rw-rw-rw- less the umask).
// Throws rovalt::Error when the source cannot be opened or the copy fails.
void CopyFile(const std::string& src, const std::string& dst);

// True when an archive entry name would stay inside the folder it is unpacked to: no leading "/"
// or "\", no drive letter ("C:"), and no path segment equal to ".." ("a..b" is fine).
bool IsSafeZipEntryName(std::string_view name);

// One file of an archive (folder entries are left out).
struct ZipEntry {
  std::string name;
  uint64_t size = 0;        // uncompressed, as the archive declares it
  uint64_t compressed = 0;  // as the archive declares it
};

// An archive past a bound: too many entries, more content declared than kMaxTotalBytes, or an
// entry whose content goes past the bound its reader set (Read, ReadStream: "entri zip <name>
// melebihi batas <n> byte").
struct ZipTooLarge : InvalidInput {
  using InvalidInput::InvalidInput;
};

// Reads an uploaded archive. Opening checks every entry up front, so an archive is refused as a
// whole before any entry is used:
//   "arsip zip tidak valid: <cause>"
//   "arsip zip berisi terlalu banyak entri (<n>, batas 100000)"
//   "nama entri zip tidak aman: <name>"
//   "ukuran isi arsip zip melebihi batas 4 GiB"
// The bounds admit the largest workbooks and text exports this system writes. What an entry
// holds is counted as it inflates: nothing is allocated from the sizes the archive declares, and
// every entry opened is closed again on every path, a throwing `on_data` included. Not
// thread-safe: one reader belongs to one task.
class ZipReader {
 public:
  static constexpr uint64_t kMaxEntries = 100000;
  static constexpr uint64_t kMaxTotalBytes = uint64_t{4} << 30;
  static constexpr uint64_t kUnbounded = ~uint64_t{0};

  // `bytes` must outlive the reader (no copy is made).
  static ZipReader FromBytes(std::string_view bytes);
  static ZipReader FromFile(const std::string& path);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The whole content of entries()[i]. Throws rovalt::Error "gagal membaca entri zip <name>:
  // <cause>", also when the content is longer or shorter than the archive declared, and
  // ZipTooLarge as soon as more than `limit` bytes have come out.
  std::string Read(size_t i, uint64_t limit = kUnbounded);
  // The content of entries()[i] in pieces of at most 64 KiB, in order, without holding it whole;
  // `on_data` returning false stops the reading. Same failures as Read; what `on_data` throws
  // passes through.
  void ReadStream(size_t i, const std::function<bool(const char*, size_t)>& on_data,
                  uint64_t limit = kUnbounded);

 private:
  struct Archive;
  explicit ZipReader(std::unique_ptr<Archive> archive);
  std::unique_ptr<Archive> archive_;
  std::vector<ZipEntry> entries_;
  std::vector<uint64_t> index_;  // archive index of each entry
};

}  // namespace rovalt::utils
