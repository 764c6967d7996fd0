#include "modules/events/event_rows.h"

#include <cstdio>

#include "pkg/utils/date_util.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::events {

namespace {

bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int ToInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool RealYmd(int y, int m, int d) {
  return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= utils::DaysInMonth(y, m);
}

// Day, month and year of a DD/MM/YYYY or DD-MM-YYYY text naming a real day.
bool DayFirst(std::string_view t, int& y, int& m, int& d) {
  if (t.size() != 10 || (t[2] != '/' && t[2] != '-') || t[5] != t[2]) return false;
  if (!Digits(t.substr(0, 2)) || !Digits(t.substr(3, 2)) || !Digits(t.substr(6, 4))) return false;
  d = ToInt(t.substr(0, 2));
  m = ToInt(t.substr(3, 2));
  y = ToInt(t.substr(6, 4));
  return RealYmd(y, m, d);
}

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

}  // namespace

std::string Text(const Row& row, std::string_view key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

double Number(const Row& row, std::string_view key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) return 0;
  return it->get<double>();
}

int64_t Integer(const Row& row, std::string_view key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) return 0;
  if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
  return it->get<int64_t>();
}

void CheckRowKinds(const Row& row, std::string_view id_key, const std::vector<Column>& columns) {
  if (!row.is_object()) throw InvalidInput(std::string(id_key) + " harus berupa objek");
  auto text_ok = [&](std::string_view k) {
    auto it = row.find(k);
    if (it != row.end() && !it->is_null() && !it->is_string())
      throw InvalidInput(std::string(k) + " harus berupa teks");
  };
  text_ok("id");
  for (const auto& c : columns) {
    auto it = row.find(c.name);
    if (it == row.end() || it->is_null()) continue;
    switch (c.kind) {
      case ColKind::Text:
        text_ok(c.name);
        break;
      case ColKind::Double:
        if (!it->is_number()) throw InvalidInput(std::string(c.name) + " harus berupa angka");
        break;
      case ColKind::Int:
      case ColKind::BigInt:
        if (!it->is_number_integer())
          throw InvalidInput(std::string(c.name) + " harus berupa bilangan bulat");
        break;
    }
  }
}

std::string CreateFormTable(const RowTable& t) {
  std::string sql = "CREATE TABLE IF NOT EXISTS `" + std::string(t.table) +
                    "` (`id` VARCHAR(64) PRIMARY KEY, `laporan_id` VARCHAR(64) NOT NULL";
  for (const auto& c : t.columns) sql += ", `" + std::string(c.name) + "` " + std::string(c.sql);
  sql += ", `order_num` INT NOT NULL DEFAULT 0) DEFAULT CHARSET=utf8mb4";
  return sql;
}

std::string FormColumnList(const RowTable& t) {
  std::string out = "`id`, `laporan_id`";
  for (const auto& c : t.columns) out += ", `" + std::string(c.name) + "`";
  return out + ", `order_num`";
}

Row RowFromColumns(const std::vector<Column>& columns) {
  Row r = Row::object();
  for (const auto& c : columns) {
    switch (c.kind) {
      case ColKind::Text: r[std::string(c.name)] = ""; break;
      case ColKind::Double: r[std::string(c.name)] = 0.0; break;
      default: r[std::string(c.name)] = 0; break;
    }
  }
  return r;
}

std::string Amount0(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

std::string Amount2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string CleanPipe(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return std::string(utils::TrimSpace(out));
}

std::string DayFirstToIso(std::string_view s) {
  const std::string_view t = utils::TrimSpace(s);
  int y = 0, m = 0, d = 0;
  if (DayFirst(t, y, m, d)) return Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
  return std::string(t);
}

std::string CleanDate(std::string_view s) {
  const std::string t = DayFirstToIso(s);
  std::string out;
  for (char c : t)
    if (c != '-' && c != '/') out += c;
  return std::string(utils::TrimSpace(out));
}

bool IsRealDate(std::string_view s) {
  int y = 0, m = 0, d = 0;
  if (s.size() == 10 && s[4] == '-' && s[7] == '-' && Digits(s.substr(0, 4)) &&
      Digits(s.substr(5, 2)) && Digits(s.substr(8, 2)))
    return RealYmd(ToInt(s.substr(0, 4)), ToInt(s.substr(5, 2)), ToInt(s.substr(8, 2)));
  if (s.size() == 8 && Digits(s))
    return RealYmd(ToInt(s.substr(0, 4)), ToInt(s.substr(4, 2)), ToInt(s.substr(6, 2)));
  return s.size() == 10 && s[2] == '/' && DayFirst(s, y, m, d);
}

bool IsNamePart(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void CheckNamePart(std::string_view field, std::string_view value) {
  if (!IsNamePart(value))
    throw Error("nama berkas tidak valid: " + std::string(field) + " " + std::string(value));
}

json::OrderedJson PreviewJson(const FormPreview& p) {
  json::OrderedJson j = json::OrderedJson::object();
  j["kode_form"] = p.kode_form;
  j["nama_form"] = p.nama_form;
  j["expected_file"] = p.expected_file;
  j["file_content"] = p.file_content;
  j["jumlah_baris"] = p.jumlah_baris;
  return j;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

}  // namespace rovalt::events
