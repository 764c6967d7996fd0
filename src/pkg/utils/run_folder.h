#pragma once
// Private run folders for generated upload packages: each run writes into a fresh folder of its
// own under the system temp folder (`<temp>/<prefix><digits>`, mode 0700, files 0600), packs an
// archive there, and a download later finds it again by name. Folders older than a day are swept
// by the next run, so officials' data never lingers.
//
// Lookup and sweep touch only real folders of this user whose name is the prefix and digits: a
// planted link or another account's folder is never entered or removed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::utils {

// A new folder `<temp>/<prefix><nanoseconds>`, created exclusively (an existing name, another
// run's or a planted link, is never reused), mode 0700. `prefix` is lower-case letters and "_"
// only. Throws rovalt::Error "gagal membuat direktori sementara: <cause>".
std::filesystem::path MakeRunFolder(std::string_view prefix);

// Removes this user's run folders of `prefix` whose modification time is older than `max_age`.
void SweepRunFolders(std::string_view prefix, std::chrono::seconds max_age = std::chrono::hours(24));

// The regular file `name` (a bare name: no "/", "\", nor "." / "..") in the last run folder of
// `prefix` (by folder name) that holds it; "" when none holds it or the name is not bare.
std::string FindInRunFolders(std::string_view prefix, const std::string& name);

// This user's real run folders of `prefix` (links and other accounts' folders left out), in no
// particular order.
std::vector<std::filesystem::path> OwnRunFolders(std::string_view prefix);

// A name made only of the prefix and at least one digit.
bool IsRunFolderName(std::string_view prefix, std::string_view name);

// Writes `bytes` to a new or truncated file of mode 0600 without following a link; every write
// and the close are checked. Returns "" or the cause ("tidak dapat menulis <name>: …").
std::string WriteChecked(const std::string& path, std::string_view bytes);

// One archive entry: `bytes` held by the caller, or (when `source` is not empty) a file read
// from disk while the archive is written, so large files are never held in memory.
struct ArchiveEntry {
  std::string name;  // bare name inside the archive
  std::string_view bytes;
  std::string source;
};

struct ZipOptions {
  // Date field of every entry: the DOS epoch (1980-01-01) or 0; the time field is always 0.
  bool dos_epoch_date = true;
};

// The archive of `entries` in list order at `zip_path` (created exclusively, mode 0600):
// deflated, bare names, no time of its own, no attributes; an empty list still gives a valid
// empty archive. A source file is opened without following a link. Throws rovalt::Error
// "gagal membuat berkas zip: …", "gagal menambah <name> ke berkas zip: …" or
// "gagal menyelesaikan berkas zip: …"; a failed archive leaves no file behind.
void ZipEntries(const std::string& zip_path, const std::vector<ArchiveEntry>& entries, const ZipOptions& options = {});

}  // namespace rovalt::utils
