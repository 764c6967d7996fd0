#pragma once
// Reading the regulator's LAPBUL upload text files back: the file reader (header, data lines,
// code and date from the file name) and the summary an import answers. The import itself is
// LapbulService::ImportTxtFilesOrZip (lapbul_service.h).
//
// The reader is pure and may run on any thread at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::lapbul {

// One readable text file.
struct ParsedTxtFile {
  std::string FileName;      // the upload's name, or the archive entry's base name
  std::string KodeForm;      // text-file code as found (header, else file name), not normalised
  std::string TglLaporan;    // report date as found
  std::string Periode;       // YYYYMM from the date, or ""
  std::string JenisLaporan;  // kind from the header, or ""
  std::string NoSurat;       // letter number from the header, or ""
  std::string SandiLaporan;  // header field 2
  std::string SandiBank;     // header field 3, else the file name's bank code
  std::vector<std::string> Lines;  // data lines ("D01|…", "D|…"), trimmed, in file order
  int64_t LineCount = 0;           // the data lines, also when they were handed on instead
};

// Called with each data line (trimmed) as the reader meets it.
using DataLineFn = std::function<void(std::string_view line)>;

// Reads one file fed in pieces: lines end at LF (a CR before it is dropped), are trimmed, and
// the last "H01|" line is the header. A line longer than 10 MiB ends the reading; the lines
// before it stay. Data lines are kept in Lines, or, with `on_line`, handed to it and not kept
// (the import reads a file twice: once for its header, once to write it, so that no file is
// held in memory line by line).
class TxtFileReader {
 public:
  static constexpr size_t kMaxLine = size_t{10} << 20;
  explicit TxtFileReader(std::string file_name, DataLineFn on_line = {}) : on_line_(std::move(on_line)) {
    file_.FileName = std::move(file_name);
  }
  // False once the reading has ended (a line too long).
  bool Feed(std::string_view data);
  // The file, or nullopt when it gave neither a code nor a period.
  std::optional<ParsedTxtFile> Finish();

 private:
  void Line(std::string_view line);
  DataLineFn on_line_;
  ParsedTxtFile file_;
  std::string pending_;
  std::string header_;
  bool ended_ = false;
};

// A whole file's content at once.
std::optional<ParsedTxtFile> parseTxtStream(std::string name, std::string_view content);

struct ImportLapbulTxtSummary {
  int64_t TotalFiles = 0;
  int64_t TotalRows = 0;
  std::vector<std::string> Periodes;
  std::vector<std::string> PrefixTables;
  std::vector<std::string> Forms;
  // Skipped and failed files and periods first, then the overall summary line, always last.
  std::vector<std::string> Messages;

  // totalFiles, totalRows, periodes, prefixTables, forms (each null when empty), messages.
  json::OrderedJson ToJson() const;
};

}  // namespace rovalt::lapbul
