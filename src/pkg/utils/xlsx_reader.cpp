#include "pkg/utils/xlsx_reader.h"
#include "pkg/utils/cat.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace rovalt::utils {
namespace {

// Excel's built-in number formats that show a date or time.
bool BuiltinDateFormat(uint64_t id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// A custom format shows a date when, outside quoted text and [..] parts, it uses a date or time
// letter.
bool CustomDateFormat(std::string_view code) {
  bool quoted = false, bracket = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\\') { ++i; continue; }
    if (c == '"') { quoted = !quoted; continue; }
    if (quoted) continue;
    if (c == '[') { bracket = true; continue; }
    if (c == ']') { bracket = false; continue; }
    if (bracket) continue;
    if (std::strchr("dDmMyYhHsS", c)) return true;
  }
  return false;
}

// The last day Excel counts: 9999-12-31 is serial 2958465 in the 1900 system.
constexpr double kLastSerial = 2958465;

// REQUIRES: 0 <= serial < kLastSerial + 1 in the workbook's own system.
std::string SerialToDate(double serial, bool date1904) {
  // Days counted from 1899-12-30 (Excel's 1900 system, with its phantom 29 February 1900), or
  // from 1904-01-01.
  long days = static_cast<long>(std::floor(serial));
  if (date1904) days += 1462;
  else if (days < 61) days += 1;  // serials before the phantom day are one off
  // Civil date from days since 1899-12-30 (algorithm of days_from_civil, inverted).
  long z = days - 25569 + 719468;  // 1899-12-30 is 25569 days before 1970-01-01
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
  return buf;
}

// Digits only, at most `max`; nullopt for anything else (sign, blank, overflow).
std::optional<uint64_t> ParseUint(const char* s, uint64_t max) {
  if (!s || !*s) return std::nullopt;
  uint64_t v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(*s - '0');
    if (v > max) return std::nullopt;
  }
  return v;
}

// A whole decimal number (blanks around it allowed), finite; nullopt otherwise.
std::optional<double> ParseNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Characters of UTF-8 text: every byte that does not continue a character.
size_t CodePoints(const char* s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) count += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
  return count;
}

// A value quoted in a message, cut so that the message stays short.
std::string Quoted(std::string_view v) {
  return Cat({"'", v.substr(0, 40), v.size() > 40 ? "…'" : "'"});
}

// "B12" → column 1 (0-based); nullopt when it names no column.
std::optional<uint32_t> ColumnOf(const char* ref) {
  uint32_t col = 0;
  bool any = false;
  for (; *ref && std::isalpha(static_cast<unsigned char>(*ref)); ++ref) {
    col = col * 26 + static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(*ref)) - 'A' + 1);
    if (col > XlsxReader::kMaxColumns) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  return col - 1;
}

// The element's or attribute's local name (namespace prefix removed).
std::string_view Local(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// The attribute of that local name ("r:id" answers "id"), nullptr when absent.
const char* Attr(const XML_Char** atts, std::string_view name) {
  for (size_t i = 0; atts[i]; i += 2)
    if (Local(atts[i]) == name) return atts[i + 1];
  return nullptr;
}

struct Parser {
  Parser() : p(XML_ParserCreate(nullptr)) {
    if (!p) throw Error("gagal membuat pengurai XML");
  }
  ~Parser() { XML_ParserFree(p); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  XML_Parser p;
};

std::string TooLarge(std::string_view where) {
  return std::string(XlsxReader::kTooLarge) + ": " + std::string(where);
}

// The handlers of one streamed XML part. Expat's frames are C, so a handler never throws: it
// records why the input is refused (Fail) or that it has seen enough (Stop), and StreamXml
// throws or returns once expat has given control back. No handler runs after either.
class Sax {
 public:
  virtual ~Sax() = default;
  virtual void Start(std::string_view name, const XML_Char** atts) = 0;
  virtual void End(std::string_view) {}
  virtual void Text(const char*, size_t) {}

 protected:
  void Fail(std::string why, bool too_large) {
    if (done()) return;
    failure_ = std::move(why);
    too_large_ = too_large;
    XML_StopParser(parser_, XML_FALSE);
  }
  void Stop() {
    if (done()) return;
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }
  // A name or code that the reader keeps: refused past kMaxNameBytes.
  bool Keep(const char* value, std::string& out, const char* what) {
    const size_t n = value ? std::strlen(value) : 0;
    if (n > XlsxReader::kMaxNameBytes) {
      Fail(std::string(what) + " lebih dari " + std::to_string(XlsxReader::kMaxNameBytes) + " byte",
           true);
      return false;
    }
    out.assign(value ? value : "", n);
    return true;
  }

 private:
  friend void StreamXml(ZipReader&, size_t, uint64_t, const std::string&, Sax&);
  bool done() const { return failure_.has_value() || stopped_; }
  // Runs a handler unless the parse is over; what it throws (the caller's row function, an
  // allocation) is kept for StreamXml to throw once expat has returned.
  template <typename F>
  void Guarded(F&& handler) {
    if (done()) return;
    try {
      handler(*this);
    } catch (...) {
      thrown_ = std::current_exception();
      Stop();
    }
  }

  XML_Parser parser_ = nullptr;
  std::exception_ptr thrown_;
  std::optional<std::string> failure_;
  bool too_large_ = false;
  bool stopped_ = false;
};

// Streams archive entry `entry` (at most `limit` bytes inflated) through `sax`. `context` names
// the part in every message. Throws WorkbookTooLarge or rovalt::Error.
void StreamXml(ZipReader& zip, size_t entry, uint64_t limit, const std::string& context, Sax& sax) {
  if (zip.entries()[entry].size > limit)
    throw WorkbookTooLarge(TooLarge(context + " berukuran " + std::to_string(zip.entries()[entry].size) +
                                    " byte, batas " + std::to_string(limit)));
  Parser parser;
  sax.parser_ = parser.p;
  XML_SetUserData(parser.p, &sax);
  XML_SetElementHandler(
      parser.p,
      [](void* u, const XML_Char* name, const XML_Char** atts) {
        static_cast<Sax*>(u)->Guarded([&](Sax& s) { s.Start(Local(name), atts); });
      },
      [](void* u, const XML_Char* name) {
        static_cast<Sax*>(u)->Guarded([&](Sax& s) { s.End(Local(name)); });
      });
  XML_SetCharacterDataHandler(parser.p, [](void* u, const XML_Char* text, int len) {
    static_cast<Sax*>(u)->Guarded([&](Sax& s) { s.Text(text, static_cast<size_t>(len)); });
  });
  auto refuse = [&] {
    if (sax.failure_) {
      if (sax.too_large_) throw WorkbookTooLarge(TooLarge(context + ": " + *sax.failure_));
      throw Error(context + ": " + *sax.failure_);
    }
    throw Error(context + " tidak valid: " + XML_ErrorString(XML_GetErrorCode(parser.p)) +
                " (baris " + std::to_string(XML_GetCurrentLineNumber(parser.p)) + ")");
  };
  uint64_t fed = 0;
  try {
    zip.ReadStream(entry, [&](const char* data, size_t n) {
      fed += n;
      if (XML_Parse(parser.p, data, static_cast<int>(n), 0) == XML_STATUS_ERROR) {
        if (sax.thrown_) std::rethrow_exception(sax.thrown_);
        if (sax.stopped_) return false;
        refuse();
      }
      // Expat keeps an unfinished tag whole, however long: one that runs on past a bound would
      // take the memory that the text bounds save.
      const XML_Index at = XML_GetCurrentByteIndex(parser.p);
      if (at >= 0 && fed - static_cast<uint64_t>(at) > XlsxReader::kMaxTokenBytes)
        throw WorkbookTooLarge(TooLarge(context + ": satu tag lebih dari " +
                                        std::to_string(XlsxReader::kMaxTokenBytes) + " byte"));
      return true;
    }, limit);
  } catch (const ZipTooLarge& e) {
    throw WorkbookTooLarge(TooLarge(e.what()));
  }
  if (sax.stopped_) return;
  if (XML_Parse(parser.p, nullptr, 0, 1) == XML_STATUS_ERROR) refuse();
}

}  // namespace

namespace {

ZipReader OpenArchive(std::string_view bytes) {
  try {
    return ZipReader::FromBytes(bytes);
  } catch (const ZipTooLarge& e) {
    throw WorkbookTooLarge(TooLarge(e.what()));
  }
}

}  // namespace

namespace {

// The code unit of "_xHHHH_" at s[i], or -1 when no escape starts there.
int32_t EscapedUnit(std::string_view s, size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || (s[i + 1] != 'x' && s[i + 1] != 'X') || s[i + 6] != '_')
    return -1;
  int32_t v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const char c = s[k];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string DecodeCellEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int32_t unit = EscapedUnit(text, i);
    if (unit < 0) {
      out += text[i++];
      continue;
    }
    i += 7;
    uint32_t cp = static_cast<uint32_t>(unit);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const int32_t low = EscapedUnit(text, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
        i += 7;
      } else {
        cp = 0xFFFD;
      }
    } else if ((cp >= 0xDC00 && cp <= 0xDFFF) || cp == 0) {
      cp = 0xFFFD;  // a NUL would cut the text wherever it is taken as a C string
    }
    AppendUtf8(out, cp);
  }
  return out;
}

XlsxReader::XlsxReader(std::string_view bytes) : zip_(OpenArchive(bytes)), archive_bytes_(bytes.size()) {
  for (size_t i = 0; i < zip_.entries().size(); ++i) entry_index_.emplace(zip_.entries()[i].name, i);

  // The sheet list: name and relation id of each, in workbook order.
  struct WorkbookSax : Sax {
    void Start(std::string_view n, const XML_Char** atts) override {
      if (n == "workbookPr") {
        const char* v = Attr(atts, "date1904");
        date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
      } else if (n == "sheet") {
        if (names.size() == kMaxSheets)
          return Fail("lebih dari " + std::to_string(kMaxSheets) + " sheet", true);
        std::string name, rid;
        if (!Keep(Attr(atts, "name"), name, "nama sheet") || !Keep(Attr(atts, "id"), rid, "id relasi"))
          return;
        names.push_back(std::move(name));
        rids.push_back(std::move(rid));
      }
    }
    std::vector<std::string> names, rids;
    bool date1904 = false;
  } wb;
  const auto wb_entry = EntryIndex("xl/workbook.xml");
  if (!wb_entry) throw Error("xl/workbook.xml tidak ada atau tidak valid");
  StreamXml(zip_, *wb_entry, Allowance(*wb_entry), "xl/workbook.xml", wb);
  date1904_ = wb.date1904;

  struct RelsSax : Sax {
    void Start(std::string_view n, const XML_Char** atts) override {
      if (n != "Relationship") return;
      if (targets.size() == kMaxRelations)
        return Fail("lebih dari " + std::to_string(kMaxRelations) + " relasi", true);
      std::string id, target;
      if (!Keep(Attr(atts, "Id"), id, "id relasi") || !Keep(Attr(atts, "Target"), target, "target relasi"))
        return;
      targets.emplace(std::move(id), std::move(target));  // the first of an id stands
    }
    std::unordered_map<std::string, std::string> targets;
  } rels;
  if (const auto e = EntryIndex("xl/_rels/workbook.xml.rels"))
    StreamXml(zip_, *e, Allowance(*e), "xl/_rels/workbook.xml.rels", rels);
  for (size_t i = 0; i < wb.names.size(); ++i) {
    const auto it = rels.targets.find(wb.rids[i]);
    if (it == rels.targets.end() || it->second.empty())
      throw Error("relasi sheet tidak ditemukan: " + wb.names[i]);
    const std::string& target = it->second;
    paths_.push_back(target[0] == '/' ? target.substr(1) : "xl/" + target);
  }
  names_ = std::move(wb.names);

  // Styles: which cell styles show a date. The cell formats are resolved at the end, as a
  // careless writer may list them before the number formats they use.
  struct StylesSax : Sax {
    void Start(std::string_view n, const XML_Char** atts) override {
      ++depth;
      if (n == "numFmts") numfmts_depth = depth;
      else if (n == "cellXfs") xfs_depth = depth;
      else if (n == "numFmt" && numfmts_depth && depth == numfmts_depth + 1) {
        if (custom.size() == kMaxStyles)
          return Fail("lebih dari " + std::to_string(kMaxStyles) + " format angka", true);
        const char* code = Attr(atts, "formatCode");
        if (const auto id = ParseUint(Attr(atts, "numFmtId"), UINT32_MAX))
          custom.emplace(*id, CustomDateFormat(code ? code : ""));
      } else if (xfs_depth && depth == xfs_depth + 1) {
        if (xfs.size() == kMaxStyles)
          return Fail("lebih dari " + std::to_string(kMaxStyles) + " gaya sel", true);
        xfs.push_back(ParseUint(Attr(atts, "numFmtId"), UINT32_MAX).value_or(0));
      }
    }
    void End(std::string_view) override {
      if (depth == numfmts_depth) numfmts_depth = 0;
      if (depth == xfs_depth) xfs_depth = 0;
      --depth;
    }
    size_t depth = 0, numfmts_depth = 0, xfs_depth = 0;
    std::unordered_map<uint64_t, bool> custom;
    std::vector<uint64_t> xfs;
  } styles;
  if (const auto e = EntryIndex("xl/styles.xml")) {
    try {
      StreamXml(zip_, *e, Allowance(*e), "xl/styles.xml", styles);
    } catch (const WorkbookTooLarge&) {
      throw;
    } catch (const Error&) {
      styles.xfs.clear();  // styles that cannot be read only cost the dates their format
    }
    for (const uint64_t id : styles.xfs) {
      const auto it = styles.custom.find(id);
      date_styles_.push_back(it != styles.custom.end() ? it->second : BuiltinDateFormat(id));
    }
  }

  // Shared strings: the text runs of each <si>, phonetic runs left out.
  struct SharedSax : Sax {
    explicit SharedSax(XlsxReader& r) : self(r) {}
    void Start(std::string_view n, const XML_Char**) override {
      if (n == "si") {
        self.shared_text_.resize(self.shared_end_.empty() ? 0 : self.shared_end_.back());
        chars = 0;
        in_si = true;
      } else if (n == "rPh") {
        ++rph;
      } else if (n == "t" && rph == 0) {
        in_t = true;
      }
    }
    void End(std::string_view n) override {
      if (n == "si" && in_si) {
        in_si = false;
        const size_t begin = self.shared_end_.empty() ? 0 : self.shared_end_.back();
        if (self.shared_text_.find("_x", begin) != std::string::npos) {
          std::string decoded = DecodeCellEscapes(std::string_view(self.shared_text_).substr(begin));
          self.shared_text_.resize(begin);
          self.shared_text_ += decoded;
        }
        if (self.shared_end_.size() == kMaxSharedStrings)
          return Fail("lebih dari " + std::to_string(kMaxSharedStrings) + " string bersama", true);
        self.shared_end_.push_back(static_cast<uint32_t>(self.shared_text_.size()));
      } else if (n == "rPh") {
        --rph;
      } else if (n == "t") {
        in_t = false;
      }
    }
    void Text(const char* s, size_t n) override {
      if (!in_si || !in_t) return;
      chars += CodePoints(s, n);
      if (chars > kMaxCellChars)
        return Fail("string bersama ke-" + std::to_string(self.shared_end_.size() + 1) +
                    " lebih dari " + std::to_string(kMaxCellChars) + " karakter", true);
      if (self.shared_text_.size() + n > kMaxSharedBytes)
        return Fail("string bersama lebih dari " + std::to_string(kMaxSharedBytes) + " byte", true);
      self.shared_text_.append(s, n);
    }
    XlsxReader& self;
    size_t chars = 0;
    int rph = 0;
    bool in_si = false, in_t = false;
  } shared(*this);
  if (const auto e = EntryIndex("xl/sharedStrings.xml")) {
    StreamXml(zip_, *e, Allowance(*e), "xl/sharedStrings.xml", shared);
    shared_text_.resize(shared_end_.empty() ? 0 : shared_end_.back());
    shared_text_.shrink_to_fit();
  }
}

XlsxReader::~XlsxReader() = default;

std::optional<size_t> XlsxReader::EntryIndex(const std::string& name) const {
  const auto it = entry_index_.find(name);
  if (it == entry_index_.end()) return std::nullopt;
  return it->second;
}

uint64_t XlsxReader::Allowance(size_t entry) const {
  // The packed size is the archive's word too; no entry packs more than the archive holds.
  const uint64_t packed = std::min<uint64_t>(zip_.entries()[entry].compressed, archive_bytes_);
  const uint64_t by_ratio = packed > kMaxEntryBytes / kMaxEntryRatio ? kMaxEntryBytes : packed * kMaxEntryRatio;
  return std::min(kMaxEntryBytes, std::max(kEntryAllowance, by_ratio));
}

std::string_view XlsxReader::SharedString(size_t i) const {
  if (i >= shared_end_.size()) return {};
  const size_t begin = i ? shared_end_[i - 1] : 0;
  return std::string_view(shared_text_).substr(begin, shared_end_[i] - begin);
}

void XlsxReader::ReadRows(size_t index, const RowFn& on_row) {
  const auto entry = EntryIndex(paths_.at(index));
  if (!entry) throw Error("sheet " + names_[index] + " tidak ada di arsip");

  struct SheetSax : Sax {
    SheetSax(const XlsxReader& r, const RowFn& f) : self(r), on_row(f) {}

    void Start(std::string_view n, const XML_Char** atts) override {
      if (n == "row") {
        const char* r = Attr(atts, "r");
        if (r) {
          const auto number = ParseUint(r, kMaxRows);
          if (!number) {
            const bool digits = *r && std::strspn(r, "0123456789") == std::strlen(r);
            return Fail("baris " + Quoted(r) + ": " +
                            (digits ? "melebihi batas " + std::to_string(kMaxRows) + " baris"
                                    : std::string("nomor baris tidak valid")),
                        false);
          }
          if (*number == 0) return Fail("baris 0: nomor baris tidak valid", false);
          row = static_cast<uint32_t>(*number);
        } else if (row == kMaxRows) {
          return Fail("baris " + std::to_string(kMaxRows + 1) + ": melebihi batas " +
                          std::to_string(kMaxRows) + " baris",
                      false);
        } else {
          ++row;
        }
        cells.clear();
        row_bytes = 0;
        next_col = 0;
      } else if (n == "c") {
        const char* r = Attr(atts, "r");
        const std::optional<uint32_t> c = r ? ColumnOf(r) : std::optional<uint32_t>(next_col);
        if (!c || *c >= kMaxColumns) return Fail(Where() + "kolom melebihi batas excel", false);
        col = *c;
        const char* t = Attr(atts, "t");
        type = t ? t : "n";
        style = ParseUint(Attr(atts, "s"), UINT32_MAX);
        text.clear();
        chars = 0;
        in_cell = true;
      } else if (in_cell && (n == "v" || n == "t")) {
        in_value = true;
      }
    }

    void End(std::string_view n) override {
      if (n == "v" || n == "t") {
        in_value = false;
      } else if (n == "c" && in_cell) {
        in_cell = false;
        std::string value;
        if (type == "s") {
          const auto i = ParseUint(text.c_str(), UINT32_MAX);
          if (i) value = self.SharedString(*i);
        } else if (type == "b") {
          value = text == "1" || text == "true" ? "1" : "0";
        } else if (type == "n" && !text.empty() && style && *style < self.date_styles_.size() &&
                   self.date_styles_[*style]) {
          const auto serial = ParseNumber(text);
          if (!serial || *serial < 0 || *serial + (self.date1904_ ? 1462 : 0) >= kLastSerial + 1)
            return Fail(Where() + "tanggal di luar jangkauan " + Quoted(text), false);
          value = SerialToDate(*serial, self.date1904_);
        } else if (type == "inlineStr" || type == "str") {
          value = DecodeCellEscapes(text);
        } else {
          value = std::move(text);
        }
        row_bytes += value.size();
        if (row_bytes > kMaxRowBytes)
          return Fail(Where() + "isi baris lebih dari " + std::to_string(kMaxRowBytes) + " byte", true);
        if (cells.size() <= col) cells.resize(col + 1);
        cells[col] = std::move(value);
        next_col = col + 1;
      } else if (n == "row") {
        if (!on_row(row, cells)) Stop();
      }
    }

    void Text(const char* s, size_t n) override {
      if (!in_value) return;
      chars += CodePoints(s, n);
      if (chars > kMaxCellChars)
        return Fail(Where() + "isi sel lebih dari " + std::to_string(kMaxCellChars) + " karakter", true);
      text.append(s, n);
    }

    std::string Where() const { return "baris " + std::to_string(row) + ": "; }

    const XlsxReader& self;
    const RowFn& on_row;
    std::vector<std::string> cells;
    uint32_t row = 0, next_col = 0, col = 0;
    std::string type, text;
    std::optional<uint64_t> style;
    size_t chars = 0, row_bytes = 0;
    bool in_value = false, in_cell = false;
  } sheet(*this, on_row);
  StreamXml(zip_, *entry, Allowance(*entry), "sheet " + names_[index], sheet);
}

}  // namespace rovalt::utils
