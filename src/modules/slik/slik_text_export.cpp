// The regulator's upload files of a SLIK report: nine pipe-separated text files, zipped.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include <re2/re2.h>

#include "modules/slik/slik_service.h"
#include "modules/slik/slik_text_export.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferBytes = 256 * 1024;
using db::kErrNoSuchTable;

using utils::Lower;

std::string RemoveNul(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// A value of a segment table in the export's text form (see formatSlikByType), into `out`: the
// text the row before left there keeps its room, so a row costs no allocation a field.
void TextForm(const db::Column& col, const std::optional<std::string>& v,
              std::optional<std::string>& out) {
  if (!v) {
    out.reset();
    return;
  }
  std::string_view text = *v;
  if (col.kind == db::ColumnKind::kDate || col.kind == db::ColumnKind::kDateTime) {
    if (text.compare(0, 10, "0000-00-00") == 0) {
      out.reset();
      return;
    }
    if (text.size() > 10 && text.substr(10) == " 00:00:00") text = text.substr(0, 10);
  }
  if (!out) out.emplace();
  out->assign(text);
  if (out->find('\0') != std::string::npos)
    out->erase(std::remove(out->begin(), out->end(), '\0'), out->end());
}

// Removes the export's temporary folder on every path.
struct TempDir {
  fs::path path;
  ~TempDir() {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool isStatusKirimActive(const ColumnValue& value) {
  if (!value.text) return true;
  const std::string t = Lower(TrimUnicode(*value.text));
  if (value.kind == db::ColumnKind::kInteger) {
    char* end = nullptr;
    const long long n = std::strtoll(t.c_str(), &end, 10);
    if (!t.empty() && end == t.c_str() + t.size()) return n != 0;
  }
  return !(t == "0" || t == "0.0" || t == "0.00" || t == "false" || t == "f");
}

namespace {

// The bytes a field may not carry as they are. One look a byte: a find_first_of over the five
// looked each byte up in the set by a call of its own, and every field of every line paid it.
constexpr std::array<bool, 256> kUnclean = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : {'\0', '`', '\r', '\n', '|'}) t[c] = true;
  return t;
}();

}  // namespace

std::string CleanFieldText(std::string_view text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return kUnclean[static_cast<unsigned char>(c)]; }))
    return TrimUnicode(text);
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == '\0') continue;
    if (c == '`') c = '\'';
    if (c == '\r' || c == '\n' || c == '|') c = ' ';
    s.push_back(c);
  }
  return TrimUnicode(s);
}

std::string FormatDecimalKoma(std::string_view raw) {
  const std::string t = TrimUnicode(raw);
  if (t.empty()) return "0,00";
  static const RE2 plain("([+-]?)([0-9]*)(?:\\.([0-9]*))?");
  static const RE2 exponent("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)[eE][+-]?[0-9]+");
  std::string sign, whole, frac;
  if (RE2::FullMatch(t, plain, &sign, &whole, &frac) && !(whole.empty() && frac.empty())) {
    // Rounded on the decimal digits, half away from zero: 8.125 is 8.13 as written.
    std::string digits = (whole.empty() ? "0" : whole) + (frac + "000").substr(0, 2);
    const bool up = frac.size() > 2 && frac[2] >= '5';
    if (up) {
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) digits.insert(0, "1");
      else ++digits[i];
    }
    std::string int_part = digits.substr(0, digits.size() - 2);
    int_part.erase(0, std::min(int_part.find_first_not_of('0'), int_part.size() - 1));
    return (sign == "-" ? "-" : "") + int_part + "," + digits.substr(digits.size() - 2);
  }
  if (RE2::FullMatch(t, exponent)) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", std::strtod(t.c_str(), nullptr));
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
  }
  std::string s = t;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

FieldType FieldTypeOf(std::string_view type) {
  const std::string kind = Lower(std::string(type));
  if (kind == "date") return FieldType::kDate;
  if (kind == "number") return FieldType::kNumber;
  if (kind == "decimalkoma") return FieldType::kDecimalKoma;
  return FieldType::kText;
}

std::string formatSlikByType(const std::optional<std::string>& value, std::string_view type) {
  return formatSlikByType(value, FieldTypeOf(type));
}

std::string formatSlikByType(const std::optional<std::string>& value, FieldType type) {
  if (!value) return "";
  std::string_view s = *value;
  switch (type) {
    case FieldType::kDate: {
      if (s.empty() || s == "0000-00-00") return "";
      if (s.size() < 10) break;
      std::string d(s.substr(0, 10));
      d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
      return CleanFieldText(d);
    }
    case FieldType::kNumber:
      s = s.substr(0, s.find('.'));
      break;
    case FieldType::kDecimalKoma:
      return CleanFieldText(FormatDecimalKoma(s));
    case FieldType::kText:
      s = TrimUnicodeView(s);
      if (s.size() >= 3 && s.compare(s.size() - 3, 3, ".00") == 0) s.remove_suffix(3);
      break;
  }
  return CleanFieldText(s);
}

namespace {

// The segments in processing order (the account set is built at the first of P01 and A01).
constexpr std::pair<const char*, const char*> kSegments[] = {
    {"slik_f01", "F01"}, {"slik_f02", "F02"}, {"slik_f06", "F06"},
    {"slik_d01", "D01"}, {"slik_d02", "D02"}, {"slik_p01", "P01"},
    {"slik_m01", "M01"}, {"slik_k01", "K01"}, {"slik_a01", "A01"}};

// A segment's row key, the order its lines are written in (then `id`): the key its editor and
// the calculation's writers name a row by, so lines come in a stated order and two exports of
// the same rows are the same bytes whatever order the rows were written in.
constexpr std::pair<std::string_view, std::array<std::string_view, 2>> kLineOrder[] = {
    {"F01", {"no_rekening", ""}},          {"F02", {"no_rekening", "sequence_joint_account"}},
    {"F06", {"no_rekening", ""}},          {"D01", {"cif", ""}},
    {"D02", {"cif", ""}},                  {"P01", {"no_rekening", "no_identitas_penjamin"}},
    {"M01", {"cif", "no_identitas"}},      {"K01", {"cif", "posisi_laporan_keuangan"}},
    {"A01", {"kode_register_agunan", "no_rekening"}}};

// " ORDER BY" the segment's key columns, then `id`, those the table has, spelt as the table
// spells them; "" when it has none of them.
std::string LineOrder(db::Conn& conn, const std::string& quoted_table, std::string_view code) {
  std::vector<std::string_view> wanted;
  for (const auto& [c, keys] : kLineOrder)
    if (c == code)
      for (std::string_view k : keys)
        if (!k.empty()) wanted.push_back(k);
  wanted.push_back("id");
  const db::ResultSet shape = conn.Query("SELECT * FROM " + quoted_table + " LIMIT 0");
  std::string order;
  for (std::string_view key : wanted)
    for (const db::Column& c : shape.columns)
      if (Lower(c.name) == key) {
        order += (order.empty() ? " ORDER BY " : ", ") + db::QuoteIdent(c.name);
        break;
      }
  return order;
}

// Runs `sql` and hands every row to `on_row` with its columns; the first statement of
// `statements` that the server accepts is used. False when none could be read.
bool StreamFirst(const db::PoolPtr& pool, const std::vector<std::string>& statements,
                 const std::function<void(const std::vector<db::Column>&, const db::Row&)>& on_row) {
  for (const auto& sql : statements) {
    try {
      auto conn = pool->Acquire();
      std::vector<db::Column> cols;
      conn.Stream(
          sql, {}, [&](const std::vector<db::Column>& c) { cols = c; },
          [&](const db::Row& r) {
            on_row(cols, r);
            return true;
          });
      return true;
    } catch (const std::exception&) {
      // the next, narrower reading
    }
  }
  return false;
}

void BuildAccountSet(const db::PoolPtr& pool, const std::string& schema, const std::string& prefix,
                     ExportState& state) {
  for (const char* tmpl : {"slik_f01", "slik_f06"}) {
    const std::string t = db::QuoteIdent(schema, prefix + "_" + tmpl);
    StreamFirst(pool,
                {"SELECT no_rekening, status_kirim, operasi_data FROM " + t,
                 "SELECT no_rekening, status_kirim FROM " + t, "SELECT no_rekening FROM " + t},
                [&](const std::vector<db::Column>& cols, const db::Row& r) {
                  if (!r[0]) return;
                  const std::string acc = TrimUnicode(RemoveNul(*r[0]));
                  if (acc.empty()) return;
                  if (cols.size() >= 2 && !isStatusKirimActive({r[1], cols[1].kind})) return;
                  state.accounts.insert(acc);
                  if (cols.size() == 3 && r[2]) {
                    std::string op = TrimUnicode(*r[2]);
                    for (char& c : op) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    state.op_codes[acc] = op;
                  }
                });
  }
}

void BuildCollateralCounts(const db::PoolPtr& pool, const std::string& schema,
                           const std::string& prefix, ExportState& state) {
  const std::string t = db::QuoteIdent(schema, prefix + "_slik_a01");
  StreamFirst(pool,
              {"SELECT kode_register_agunan, no_rekening, status_kirim FROM " + t,
               "SELECT kode_register_agunan, no_rekening FROM " + t},
              [&](const std::vector<db::Column>& cols, const db::Row& r) {
                if (cols.size() == 3 && !isStatusKirimActive({r[2], cols[2].kind})) return;
                if (!r[0] || !r[1]) return;
                const std::string code = TrimUnicode(*r[0]), acc = TrimUnicode(*r[1]);
                if (code.empty() || acc.empty()) return;
                if (!state.accounts.empty() && !state.accounts.count(acc)) return;
                state.collateral[code].insert(acc);
              });
}

}  // namespace

TxtArchive SlikService::GenerateTxtZip(const Context& ctx, const std::string& periode,
                                       const std::string& prefix) {
  static const RE2 period_re("[0-9]{4}(0[1-9]|1[0-2]).*");
  if (!RE2::FullMatch(periode, period_re)) throw BadRequest("periode tidak valid: " + periode);
  if (!IsValidPrefix(prefix)) throw BadRequest("prefix laporan tidak valid: " + prefix);
  const std::string yyyy = periode.substr(0, 4), mm = periode.substr(4, 2);
  const int days = utils::DaysInMonth(std::stoi(yyyy), std::stoi(mm));
  const std::string zip_name =
      "slik_kirim_" + yyyy + mm + (days < 10 ? "0" : "") + std::to_string(days) + ".zip";
  const Names n = Snapshot();
  // A segment table the report lacks still gets its header line.
  RequireReport(n, prefix);

  ExportState state;
  std::string bank = TrimUnicode(RemoveNul(sys_param_.Get("LBI_SANDI_BANK")));
  if (bank.empty()) {
    try {
      auto rs = n.db->Query("SELECT sandi_bank FROM " +
                            db::QuoteIdent(n.main, "app_kode_kantor") + " LIMIT 1");
      if (!rs.rows.empty() && rs.rows[0][0]) bank = TrimUnicode(RemoveNul(*rs.rows[0][0]));
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK] Gagal membaca sandi bank: {}", e.what());
    }
  }
  if (bank.empty()) bank = "000000";
  static const RE2 bank_re("[A-Za-z0-9]+");
  if (!RE2::FullMatch(bank, bank_re))
    throw Error("sandi bank tidak valid untuk nama berkas: " + bank);
  state.bank_code = bank;

  TempDir tmp;
  std::string templ = (fs::temp_directory_path() / "slik_gen_XXXXXX").string();
  if (!mkdtemp(templ.data()))
    throw Error(std::string("gagal membuat direktori temporer: ") + std::strerror(errno));
  tmp.path = templ;
  const fs::path work = tmp.path / utils::LocalStamp();
  std::error_code ec;
  fs::create_directory(work, ec);
  if (ec) throw Error("gagal membuat direktori temporer: " + ec.message());
  const fs::path parts = tmp.path / "zip_parts";
  fs::create_directory(parts, ec);
  if (ec) throw Error("gagal membuat direktori temporer: " + ec.message());

  // The account set and the collateral counts only read F01, F06 and A01, which the export does
  // not change: built once, they are what the guarantor and collateral segments would build for
  // themselves, and the nine segments can be written side by side. Only those two read them.
  auto reads_sets = [](std::string_view code) { return code == "P01" || code == "A01"; };
  auto write_segment = [&](const char* tmpl, const char* code) {
    ctx.Check();
    const tablemap::TableDef& def = tablemap::SlikTableRegistry().at(code);
    const std::string table = prefix + "_" + tmpl;
    const std::string name =
        "0103." + bank + "." + yyyy + "." + mm + "." + std::string(code) + ".1.txt";
    const bool guarded = reads_sets(code);
    std::error_code ec;
    auto fail = [&](const std::string& cause) {
      return Error("gagal membaca segmen " + std::string(code) + " (" + table + "): " + cause);
    };
    const fs::path data_path = work / (name + ".tmp_data");
    File data(std::fopen(data_path.c_str(), "wb"));
    if (!data) throw fail(std::string("gagal membuat berkas: ") + std::strerror(errno));
    std::setvbuf(data.get(), nullptr, _IOFBF, kBufferBytes);

    std::vector<std::string> layout;
    std::vector<const FieldRule*> rules;
    std::vector<FieldType> types;
    std::vector<int> sources;  // the layout column's place in the row, -1 when the table lacks it
    for (const auto& c : def.Columns) {
      layout.push_back(Lower(c.Name));
      rules.push_back(FindFieldRule(code, layout.back()));
      types.push_back(FieldTypeOf(c.Type));
    }
    std::unordered_map<std::string, size_t> index;
    std::vector<db::Column> cols;
    int status_col = -1, account_col = -1;
    std::vector<std::optional<std::string>> values;
    uint64_t count = 0;
    std::string line;
    try {
      auto conn = n.db->Acquire();
      const std::string quoted = db::QuoteIdent(n.pelaporan, table);
      conn.Stream(
          "SELECT * FROM " + quoted + LineOrder(conn, quoted, code), {},
          [&](const std::vector<db::Column>& c) {
            cols = c;
            for (size_t i = 0; i < c.size(); ++i) index.emplace(Lower(c[i].name), i);
            if (auto it = index.find("status_kirim"); it != index.end()) status_col = int(it->second);
            if (auto it = index.find("no_rekening"); it != index.end()) account_col = int(it->second);
            for (const auto& name : layout) {
              auto it = index.find(name);
              sources.push_back(it == index.end() ? -1 : int(it->second));
            }
          },
          [&](const db::Row& r) {
            if (status_col >= 0 && !isStatusKirimActive({r[status_col], cols[status_col].kind}))
              return true;
            values.resize(r.size());
            for (size_t i = 0; i < r.size(); ++i) TextForm(cols[i], r[i], values[i]);
            if (guarded && !state.accounts.empty() && account_col >= 0 &&
                !state.accounts.count(TrimUnicode(values[account_col].value_or(""))))
              return true;
            RowView row(index, values);
            line.clear();
            for (size_t i = 0; i < layout.size(); ++i) {
              if (i) line.push_back('|');
              line += RenderField(rules[i],
                                  sources[i] < 0 ? std::nullopt : values[sources[i]], types[i],
                                  row, state);
            }
            line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
            line += "\r\n";
            if (std::fwrite(line.data(), 1, line.size(), data.get()) != line.size())
              throw Error(std::string("gagal menulis berkas: ") + std::strerror(errno));
            ++count;
            return true;
          });
    } catch (const db::DbError& e) {
      if (e.code() != kErrNoSuchTable) throw fail(e.what());
      count = 0;
    } catch (const std::exception& e) {
      throw fail(e.what());
    }
    if (std::fflush(data.get()) != 0 || std::fclose(data.release()) != 0)
      throw fail("gagal menulis berkas data");

    File out(std::fopen((work / name).c_str(), "wb"));
    if (!out) throw fail(std::string("gagal membuat berkas: ") + std::strerror(errno));
    std::setvbuf(out.get(), nullptr, _IOFBF, kBufferBytes);
    const std::string header = "H|0103|" + bank + "|" + yyyy + "|" + mm + "|" + code + "|" +
                               std::to_string(count) + "|" + std::to_string(count) + "\r\n";
    bool ok = std::fwrite(header.data(), 1, header.size(), out.get()) == header.size();
    if (count > 0 && ok) {
      File in(std::fopen(data_path.c_str(), "rb"));
      ok = in != nullptr;
      std::vector<char> buf(kBufferBytes);
      while (ok) {
        const size_t got = std::fread(buf.data(), 1, buf.size(), in.get());
        if (got == 0) {
          ok = !std::ferror(in.get());
          break;
        }
        ok = std::fwrite(buf.data(), 1, got, out.get()) == got;
      }
    }
    ok = std::fflush(out.get()) == 0 && ok;
    ok = std::fclose(out.release()) == 0 && ok;
    if (!ok) throw fail("gagal menulis berkas " + name);
    fs::remove(data_path, ec);
    // Deflated here, beside the other segments; the archive then only copies the bytes. The
    // fastest level: the archive is an upload envelope, and the default level costs more than
    // reading and writing every row.
    try {
      utils::ZipOneFile((work / name).string(), (parts / (name + ".zip")).string(), 1);
    } catch (const std::exception& e) {
      throw Wrap("gagal zip", e);
    }
  };
  // The other seven start first and run while the sets are built.
  std::vector<std::future<void>> jobs(std::size(kSegments));
  for (size_t i = 0; i < jobs.size(); ++i)
    if (!reads_sets(kSegments[i].second))
      jobs[i] = std::async(std::launch::async, write_segment, kSegments[i].first, kSegments[i].second);
  BuildAccountSet(n.db, n.pelaporan, prefix, state);
  BuildCollateralCounts(n.db, n.pelaporan, prefix, state);
  for (size_t i = 0; i < jobs.size(); ++i)
    if (reads_sets(kSegments[i].second))
      jobs[i] = std::async(std::launch::async, write_segment, kSegments[i].first, kSegments[i].second);
  // Every writer ends before the folder may go; the first failure in segment order is the answer.
  std::exception_ptr failure;
  for (auto& job : jobs) {
    try {
      job.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);

  const fs::path zip_path = tmp.path / zip_name;
  try {
    // The nine entries in the order of their names, as the folder zipper would list them.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(parts)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    utils::JoinZips(names, zip_path.string());
  } catch (const std::exception& e) {
    throw Wrap("gagal zip", e);
  }
  std::ifstream in(zip_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) throw Error("gagal membaca zip: " + zip_path.string());
  return {zip_name, bytes.str()};
}

}  // namespace rovalt::slik
