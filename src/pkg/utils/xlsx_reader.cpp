#include "pkg/utils/xlsx_reader.h"

#include <expat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "pkg/utils/error.h"

namespace rovalt::utils {
namespace {

// Excel's built-in number formats that show a date or time.
bool BuiltinDateFormat(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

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

const char* Attr(const XML_Char** atts, const char* name) {
  for (size_t i = 0; atts[i]; i += 2)
    if (std::strcmp(atts[i], name) == 0) return atts[i + 1];
  return nullptr;
}

// The element's local name (namespace prefix removed).
const char* Local(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

struct Parser {
  explicit Parser() : p(XML_ParserCreate(nullptr)) {
    if (!p) throw Error("gagal membuat pengurai XML");
  }
  ~Parser() { XML_ParserFree(p); }
  XML_Parser p;
};

std::string ParseError(XML_Parser p) {
  return std::string(XML_ErrorString(XML_GetErrorCode(p))) + " (baris " +
         std::to_string(XML_GetCurrentLineNumber(p)) + ")";
}

}  // namespace

XlsxReader::XlsxReader(std::string_view bytes) : zip_(ZipReader::FromBytes(bytes)) {
  pugi::xml_document wb, rels;
  const std::string wb_text = EntryText("xl/workbook.xml");
  if (wb_text.empty() || !wb.load_string(wb_text.c_str()))
    throw Error("xl/workbook.xml tidak ada atau tidak valid");
  rels.load_string(EntryText("xl/_rels/workbook.xml.rels").c_str());
  auto root = wb.document_element();
  for (auto n : root.children())
    if (std::string_view(Local(n.name())) == "workbookPr")
      date1904_ = std::string_view(n.attribute("date1904").as_string()) == "1" ||
                  std::string_view(n.attribute("date1904").as_string()) == "true";
  for (auto n : root.children()) {
    if (std::string_view(Local(n.name())) != "sheets") continue;
    for (auto s : n.children()) {
      std::string rid;
      for (auto a : s.attributes())
        if (std::string_view(Local(a.name())) == "id") rid = a.value();
      std::string target;
      for (auto r : rels.document_element().children())
        if (rid == r.attribute("Id").as_string()) target = r.attribute("Target").as_string();
      if (target.empty()) throw Error("relasi sheet tidak ditemukan: " + std::string(s.attribute("name").as_string()));
      target = target[0] == '/' ? target.substr(1) : "xl/" + target;
      names_.push_back(s.attribute("name").as_string());
      paths_.push_back(target);
    }
  }

  // Styles: which cell styles show a date.
  pugi::xml_document styles;
  if (styles.load_string(EntryText("xl/styles.xml").c_str())) {
    std::vector<std::pair<int, bool>> custom;
    for (auto n : styles.document_element().children()) {
      const std::string_view name = Local(n.name());
      if (name == "numFmts")
        for (auto f : n.children())
          custom.emplace_back(f.attribute("numFmtId").as_int(),
                              CustomDateFormat(f.attribute("formatCode").as_string()));
      if (name == "cellXfs")
        for (auto x : n.children()) {
          const int id = x.attribute("numFmtId").as_int();
          bool date = BuiltinDateFormat(id);
          for (const auto& [cid, is_date] : custom)
            if (cid == id) date = is_date;
          date_styles_.push_back(date);
        }
    }
  }

  // Shared strings, streamed: the text runs of each <si>, phonetic runs left out.
  if (auto idx = EntryIndex("xl/sharedStrings.xml")) {
    struct State {
      std::vector<std::string>* out = nullptr;
      std::string cur;
      int depth_rph = 0;
      bool in_t = false;
    } st{};
    st.out = &shared_;
    Parser parser;
    XML_SetUserData(parser.p, &st);
    XML_SetElementHandler(
        parser.p,
        [](void* u, const XML_Char* name, const XML_Char**) {
          auto* s = static_cast<State*>(u);
          const std::string_view n = Local(name);
          if (n == "si") s->cur.clear();
          else if (n == "rPh") ++s->depth_rph;
          else if (n == "t" && s->depth_rph == 0) s->in_t = true;
        },
        [](void* u, const XML_Char* name) {
          auto* s = static_cast<State*>(u);
          const std::string_view n = Local(name);
          if (n == "si") s->out->push_back(std::move(s->cur));
          else if (n == "rPh") --s->depth_rph;
          else if (n == "t") s->in_t = false;
        });
    XML_SetCharacterDataHandler(parser.p, [](void* u, const XML_Char* text, int len) {
      auto* s = static_cast<State*>(u);
      if (s->in_t) s->cur.append(text, static_cast<size_t>(len));
    });
    zip_.ReadStream(*idx, [&](const char* data, size_t n) {
      if (XML_Parse(parser.p, data, static_cast<int>(n), 0) == XML_STATUS_ERROR)
        throw Error("xl/sharedStrings.xml tidak valid: " + ParseError(parser.p));
      return true;
    });
    if (XML_Parse(parser.p, nullptr, 0, 1) == XML_STATUS_ERROR)
      throw Error("xl/sharedStrings.xml tidak valid: " + ParseError(parser.p));
  }
}

XlsxReader::~XlsxReader() = default;

std::optional<size_t> XlsxReader::EntryIndex(const std::string& name) const {
  for (size_t i = 0; i < zip_.entries().size(); ++i)
    if (zip_.entries()[i].name == name) return i;
  return std::nullopt;
}

std::string XlsxReader::EntryText(const std::string& name) {
  auto idx = EntryIndex(name);
  return idx ? zip_.Read(*idx) : "";
}

void XlsxReader::ReadRows(size_t index, const RowFn& on_row) {
  auto idx = EntryIndex(paths_.at(index));
  if (!idx) throw Error("sheet " + names_[index] + " tidak ada di arsip");
  struct State {
    XlsxReader* self = nullptr;
    const RowFn* on_row = nullptr;
    XML_Parser parser = nullptr;
    std::vector<std::string> cells;
    uint32_t row = 0, next_col = 0, col = 0;
    std::string type, text;
    int style = -1;
    bool in_value = false, in_cell = false, stopped = false;
    std::optional<std::string> failure;
  };
  Parser parser;
  State st{};
  st.self = this;
  st.on_row = &on_row;
  st.parser = parser.p;
  XML_SetUserData(parser.p, &st);
  XML_SetElementHandler(
      parser.p,
      [](void* u, const XML_Char* name, const XML_Char** atts) {
        auto* s = static_cast<State*>(u);
        const std::string_view n = Local(name);
        if (n == "row") {
          const char* r = Attr(atts, "r");
          s->row = r ? static_cast<uint32_t>(std::strtoul(r, nullptr, 10)) : s->row + 1;
          if (s->row == 0 || s->row > kMaxRows) {
            s->failure = "baris melebihi batas excel";
            XML_StopParser(s->parser, XML_FALSE);
          }
          s->cells.clear();
          s->next_col = 0;
        } else if (n == "c") {
          const char* r = Attr(atts, "r");
          std::optional<uint32_t> col = r ? ColumnOf(r) : std::optional<uint32_t>(s->next_col);
          if (!col) {
            s->failure = "kolom melebihi batas excel";
            XML_StopParser(s->parser, XML_FALSE);
            return;
          }
          s->col = *col;
          const char* t = Attr(atts, "t");
          s->type = t ? t : "n";
          const char* st_attr = Attr(atts, "s");
          s->style = st_attr ? std::atoi(st_attr) : -1;
          s->text.clear();
          s->in_cell = true;
        } else if (s->in_cell && (n == "v" || n == "t")) {
          s->in_value = true;
        }
      },
      [](void* u, const XML_Char* name) {
        auto* s = static_cast<State*>(u);
        const std::string_view n = Local(name);
        if (n == "v" || n == "t") {
          s->in_value = false;
        } else if (n == "c") {
          s->in_cell = false;
          std::string value;
          const std::string& t = s->type;
          if (t == "s") {
            const size_t i = std::strtoul(s->text.c_str(), nullptr, 10);
            value = i < s->self->shared_.size() ? s->self->shared_[i] : "";
          } else if (t == "b") {
            value = s->text == "1" || s->text == "true" ? "1" : "0";
          } else if (t == "n" && !s->text.empty() && s->style >= 0 &&
                     static_cast<size_t>(s->style) < s->self->date_styles_.size() &&
                     s->self->date_styles_[s->style]) {
            value = SerialToDate(std::strtod(s->text.c_str(), nullptr), s->self->date1904_);
          } else {
            value = s->text;
          }
          if (s->cells.size() <= s->col) s->cells.resize(s->col + 1);
          s->cells[s->col] = std::move(value);
          s->next_col = s->col + 1;
        } else if (n == "row") {
          if (!(*s->on_row)(s->row, s->cells)) {
            s->stopped = true;
            XML_StopParser(s->parser, XML_FALSE);
          }
        }
      });
  XML_SetCharacterDataHandler(parser.p, [](void* u, const XML_Char* text, int len) {
    auto* s = static_cast<State*>(u);
    if (s->in_value) s->text.append(text, static_cast<size_t>(len));
  });
  const std::string context = "sheet " + names_[index];
  zip_.ReadStream(*idx, [&](const char* data, size_t n) {
    if (XML_Parse(parser.p, data, static_cast<int>(n), 0) == XML_STATUS_ERROR) {
      if (st.stopped) return false;
      if (st.failure) throw Error(context + ": " + *st.failure);
      throw Error(context + " tidak valid: " + ParseError(parser.p));
    }
    return !st.stopped;
  });
  if (st.stopped) return;
  if (XML_Parse(parser.p, nullptr, 0, 1) == XML_STATUS_ERROR) {
    if (st.failure) throw Error(context + ": " + *st.failure);
    throw Error(context + " tidak valid: " + ParseError(parser.p));
  }
}

}  // namespace rovalt::utils
