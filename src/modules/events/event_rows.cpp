/*
 * Reads and checks JSON report rows by their column lists, and writes out table statements and
 * file text. CheckRowKinds is the strict half and throws on a wrong JSON kind, while Text, Number
 * and Integer fall back to "" or 0 or convert silently, so a request row has to pass the check
 * before its values are used.
 */
#include "modules/events/event_rows.h"

#include <cstdio>

#include "pkg/utils/error.h"

namespace rovalt::events {


const std::vector<Column>& DocColumns() {
  constexpr auto T = ColKind::Text;
  // Built on the first call and shared by reference afterwards; the order here is the column order
  // of the table and of the JSON.
  static const std::vector<Column> c = {
      {"laporan_id",     T, "VARCHAR(64) NOT NULL"},
      {"kode_form",      T, "VARCHAR(16) NOT NULL"},
      {"nama_dokumen",   T, "VARCHAR(255) NOT NULL"},
      {"file_path",      T, "TEXT NOT NULL"},
      {"file_nama_ojk",  T, "VARCHAR(255) NOT NULL"},
      {"file_ext",       T, "VARCHAR(16) NOT NULL"},
      {"file_size_byte", ColKind::BigInt, "BIGINT NOT NULL"},
      {"created_at",     T, "VARCHAR(32) NOT NULL"},
  };
  return c;
}

std::string Text(const Row& row, std::string_view key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  // A number 12 gives "12" and true gives "true"; strings returned earlier, because dump() would
  // put quotes around them.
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
  // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
  return it->get<int64_t>();
}

void CheckRowKinds(const Row& row, std::string_view form_key, const std::vector<Column>& columns) {
  if (!row.is_object()) throw InvalidInput(std::string(form_key) + " harus berupa objek");
  auto text_ok = [&](std::string_view k) {
    auto it = row.find(k);
    if (it != row.end() && !it->is_null() && !it->is_string())
      throw InvalidInput(std::string(k) + " harus berupa teks");
  };
  text_ok("id");
  for (const auto& c : columns) {
    auto it = row.find(c.name);
    // Missing and null pass for every kind, even for NOT NULL columns, since BindOf later turns
    // them into "" or 0.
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
        // A number held as floating point is refused even when it is whole, such as 3.0.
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
  // Added here and not through `columns`, so reads built from the column list never select it.
  sql += ", `order_num` INT NOT NULL DEFAULT 0) DEFAULT CHARSET=utf8mb4";
  return sql;
}

std::string Amount2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string CleanPipe(std::string_view s) {
  std::string out(s);
  // One blank per character: "a\r\nb|" becomes "a", two blanks, "b", the last blank falling to the
  // trim.
  for (char& c : out)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return Trim(out);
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
