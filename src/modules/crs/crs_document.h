#pragma once
// A download as it leaves the service: everything that could refuse it was read and checked
// before, so that a refusal still answers with its status and text; what is left is writing the
// bytes. A document holds one piece of its text in memory, never the whole file.

#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "modules/common/export_work.h"

namespace rovalt::crs {

// Takes a document's next bytes; false when nobody reads any more (the download was dropped),
// and then the writer stops.
using DocumentSink = std::function<bool(std::string_view)>;

// A checked text document and the file name the download offers.
struct ExportDocument {
  std::string name;
  // Writes the document, in order, to the sink. Owns all it reads, so it may run after the
  // request that made it.
  std::function<void(const DocumentSink&)> write;
};

// A finished file in its own work folder, removed once it was sent.
struct ExportFile {
  std::string name;
  std::shared_ptr<service::ExportWork> work;
};

// A document's text collected between its records and passed on in pieces of about kPiece.
class DocumentOut {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;

  explicit DocumentOut(const DocumentSink& sink) : sink_(sink) { text_.reserve(kPiece + kPiece / 4); }

  // Where the next text is appended.
  std::string& text() { return text_; }
  // Passes the text on once a piece is full (`all`: whatever there is). False once the sink
  // refused: nothing more is worth writing.
  bool Flush(bool all = false) {
    if (!open_) return false;
    if (text_.empty() || (!all && text_.size() < kPiece)) return true;
    open_ = sink_(text_);
    text_.clear();
    return open_;
  }

 private:
  const DocumentSink& sink_;
  std::string text_;
  bool open_ = true;
};

// A document's records, kept in a work file while the rows are read, for a document whose head
// comes before them but depends on them (their counts, or whether there are any): a year is
// never held whole. `name` is the download's, for the failure texts.
class RecordFile {
 public:
  RecordFile(std::string path, std::string name);

  // Where the next record is appended; passed on to the file once a piece is full.
  std::string& text() { return text_; }
  void Pass();
  // Writes what is left and closes the file. Throws Error "gagal menulis berkas <name>".
  void Close();

  // Appends the records, piece by piece, to `doc` and passes each on. False when the sink
  // refused. Throws Error "gagal membaca berkas <name>".
  bool CopyInto(DocumentOut& doc) const;

 private:
  std::string path_, name_;
  std::ofstream out_;
  std::string text_;
};

}  // namespace rovalt::crs
