#pragma once
// Small workbooks made part by part with libzip in memory, for what no spreadsheet program
// would write: wrong row numbers, bombs, lying archive headers. Header-only, so that the
// sanitizer build of the reader takes it without the test library.

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pkg/utils/cat.h"

namespace rovalt::testing {

// Archive path → content, in archive order.
using Parts = std::vector<std::pair<std::string, std::string>>;

// A part whose content is made as libzip reads it: `size` bytes, `fill` writing the `n` from
// offset `at` on. Lets a test pack a gigabyte without holding it.
struct GeneratedPart {
  std::string name;
  uint64_t size;
  std::function<void(uint64_t at, char* out, size_t n)> fill;
};

namespace crafted_detail {

struct Generator {
  GeneratedPart part;
  uint64_t pos = 0;
  zip_error_t error;
};

inline zip_int64_t Generate(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* g = static_cast<Generator*>(user);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      g->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const uint64_t n = std::min<uint64_t>(len, g->part.size - g->pos);
      g->part.fill(g->pos, static_cast<char*>(data), n);
      g->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = g->part.size;
      st->mtime = 0;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&g->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&g->error);
      delete g;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&g->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace crafted_detail

// The archive of `parts` (deflated), then `generated` (deflated at the fastest level).
inline std::string ZipParts(const Parts& parts, const std::vector<GeneratedPart>& generated = {}) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
  if (!za) throw std::runtime_error("zip_open_from_source");
  for (const auto& [name, content] : parts) {  // `parts` outlives the close below
    zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
    if (zip_file_add(za, name.c_str(), s, 0) < 0) throw std::runtime_error("zip_file_add " + name);
  }
  for (const auto& g : generated) {
    auto* state = new crafted_detail::Generator{g, 0, {}};
    zip_error_init(&state->error);
    zip_source_t* s = zip_source_function(za, crafted_detail::Generate, state);
    const zip_int64_t at = zip_file_add(za, g.name.c_str(), s, 0);
    if (at < 0) throw std::runtime_error("zip_file_add " + g.name);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(za) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(za));
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string bytes(static_cast<size_t>(size), '\0');
  zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&ze);
  return bytes;
}

inline const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string WorkbookXml(const std::vector<std::string>& sheets, const std::string& pr = "") {
  std::string x = std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" + pr +
                  "<sheets>";
  for (size_t i = 0; i < sheets.size(); ++i)
    x += "<sheet name=\"" + sheets[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
         std::to_string(i + 1) + "\"/>";
  return x + "</sheets></workbook>";
}

inline std::string RelsXml(size_t sheets) {
  std::string x = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (size_t i = 0; i < sheets; ++i)
    x += "<Relationship Id=\"rId" + std::to_string(i + 1) +
         "\" Type=\"worksheet\" Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
  return x + "</Relationships>";
}

inline std::string SheetXml(const std::string& rows) {
  return std::string("<worksheet xmlns=\"") + kMainNs + "\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

// Cell style 1 shows a date (built-in format 14), style 0 does not.
inline std::string kStylesXml =
    std::string("<styleSheet xmlns=\"") + kMainNs +
    "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";

// The parts of a workbook of the sheets (name, the XML inside its <sheetData>), in order.
inline Parts Sheets(const std::vector<std::pair<std::string, std::string>>& sheets,
                    const std::string& shared = "") {
  std::vector<std::string> names;
  for (const auto& s : sheets) names.push_back(s.first);
  Parts p = {{"xl/workbook.xml", WorkbookXml(names)},
             {"xl/_rels/workbook.xml.rels", RelsXml(sheets.size())},
             {"xl/styles.xml", kStylesXml}};
  for (size_t i = 0; i < sheets.size(); ++i)
    p.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", SheetXml(sheets[i].second));
  if (!shared.empty())
    p.emplace_back("xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMainNs + "\">" + shared + "</sst>");
  return p;
}

// One sheet "S1"; its part is the fourth.
inline Parts OneSheet(const std::string& rows, const std::string& shared = "") {
  return Sheets({{"S1", rows}}, shared);
}

// A row of inline-string cells from column A on.
inline std::string TextRow(uint32_t number, const std::vector<std::string>& cells) {
  std::string x = "<row r=\"" + std::to_string(number) + "\">";
  for (const auto& c : cells) {
    x += "<c t=\"inlineStr\"><is><t>";
    for (char ch : c) x += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
    x += "</t></is></c>";
  }
  return x + "</row>";
}

// A workbook of one sheet `sheet` whose cell A1 holds `size` letters, packed to some megabytes
// per gigabyte.
inline std::string HugeCellWorkbook(const std::string& sheet, uint64_t size) {
  const std::string full = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>@</t></is></c></row>");
  const std::string head = full.substr(0, full.find('@')), tail = full.substr(full.find('@') + 1);
  const uint64_t total = head.size() + size + tail.size();
  Parts p = Sheets({{sheet, ""}});
  p.pop_back();  // the sheet comes generated
  return ZipParts(p, {{"xl/worksheets/sheet1.xml", total, [=](uint64_t at, char* out, size_t n) {
                         for (size_t i = 0; i < n; ++i, ++at)
                           out[i] = at < head.size() ? head[at]
                                    : at >= total - tail.size() ? tail[at - (total - tail.size())]
                                                                : 'a';
                       }}});
}

// `n` sheets of one row each, every one with its part and relation.
inline std::string ManySheetsWorkbook(size_t n) {
  std::vector<std::pair<std::string, std::string>> sheets;
  for (size_t i = 0; i < n; ++i) sheets.emplace_back(utils::Cat({"S", std::to_string(i + 1)}), "<row><c><v>1</v></c></row>");
  return ZipParts(Sheets(sheets));
}

// ---- The process's memory, for the bounds' acceptance checks (Linux) ----

inline int64_t StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key)));
  return -1;
}

// Restarts the peak resident size (VmHWM) from the current one.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Rewrites the uncompressed size that the archive declares for `name`, in its local and its
// central header, leaving the content as it is.
inline std::string DeclareSize(std::string zip, const std::string& name, uint32_t size) {
  auto put32 = [&](size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  };
  for (size_t at = 0; at + 46 <= zip.size(); ++at) {
    const bool local = std::memcmp(&zip[at], "PK\x03\x04", 4) == 0;
    const bool central = std::memcmp(&zip[at], "PK\x01\x02", 4) == 0;
    if (!local && !central) continue;
    const size_t name_at = at + (local ? 30 : 46);
    const size_t name_len = static_cast<uint8_t>(zip[at + (local ? 26 : 28)]) |
                            static_cast<uint8_t>(zip[at + (local ? 27 : 29)]) << 8;
    if (name_len == name.size() && zip.compare(name_at, name_len, name) == 0) put32(at + (local ? 22 : 24));
  }
  return zip;
}

}  // namespace rovalt::testing
