/*
 * Buffers records in memory, spills them to a work file in pieces of at least 1 MiB, and copies
 * them back into a document. Close has to come before CopyInto, since the last records may still
 * be only in memory.
 */
#include "modules/crs/crs_document.h"

#include "pkg/utils/error.h"

namespace rovalt::crs {

RecordFile::RecordFile(std::string path, std::string name)
    : path_(std::move(path)), name_(std::move(name)), out_(path_, std::ios::binary | std::ios::trunc) {
  text_.reserve(DocumentOut::kPiece + DocumentOut::kPiece / 4);
}

void RecordFile::Pass() {
  if (text_.size() < DocumentOut::kPiece) return;
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

void RecordFile::Close() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
  out_.close();
  // Stream errors stay set, so this one test also reports a write that failed earlier in Pass.
  if (!out_) throw Error("gagal menulis berkas " + name_);
}

bool RecordFile::CopyInto(DocumentOut& doc) const {
  std::ifstream body(path_, std::ios::binary);
  if (!body) throw Error("gagal membaca berkas " + name_);
  std::string piece(DocumentOut::kPiece, '\0');
  std::string& out = doc.text();
  while (body) {
    body.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    out.append(piece.data(), static_cast<size_t>(body.gcount()));
    if (!doc.Flush()) return false;
  }
  if (body.bad()) throw Error("gagal membaca berkas " + name_);
  return true;
}

}  // namespace rovalt::crs
