#pragma once
// The files a backup or restore passes through: backups on their way to the client, uploads on
// their way into a restore. They live in <temp>/qxb_backups, a folder only this user can enter,
// and each goes when its handle goes (after its reply was sent, or failed).

#include <cstdint>
#include <string>
#include <string_view>

namespace rovalt::service {

// <temp>/qxb_backups, created 0700 when missing. One that is a link or belongs to another user
// is never used: a private folder <temp>/qxb_backups-XXXXXX is made instead (once per process).
// An existing folder of ours with wider rights is narrowed to 0700. Thread-safe. Throws
// rovalt::Error "gagal menyiapkan folder sementara backup: <cause>".
std::string BackupTempDir();

// One file in BackupTempDir(), created exclusively, 0600, open for writing. Removed from disk when
// the handle is destroyed. Move-only; not thread-safe.
class TempFile {
 public:
  // Throws rovalt::Error "gagal membuat berkas sementara <name>: <cause>" (a name that is taken
  // is an error too: nothing is ever overwritten).
  static TempFile Create(const std::string& name);
  // Create with a name of its own ("<stem>-<random hex><ext>").
  static TempFile CreateUnique(std::string_view stem, std::string_view ext);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Appends to the file (buffered). Throws rovalt::Error "gagal menulis berkas sementara: …".
  void Write(std::string_view data);
  // Flushes and closes the write side; the file stays until the handle goes. Throws like Write.
  void Finish();
  // Bytes written so far.
  uint64_t size() const { return size_; }

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }

 private:
  TempFile(std::string path, std::string name, int fd) : path_(std::move(path)), name_(std::move(name)), fd_(fd) {}
  void FlushBuffer();
  void Release();

  std::string path_;
  std::string name_;
  int fd_ = -1;
  std::string buf_;
  uint64_t size_ = 0;
};

}  // namespace rovalt::service
