#include "modules/lapbul/lapbul_txt_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_txt_format.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/buffered_file.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::lapbul {
namespace fs = std::filesystem;

namespace {

using utils::Lower;

// A cell as the formatters read it (the shared raw-value normalisation, on the server's text):
// NUL bytes removed; a zero date NULL, a date-time at midnight its date alone.
txt::Cell Normalise(const db::Column& column, const std::optional<std::string>& cell) {
  if (!cell) return std::nullopt;
  if (column.kind == db::ColumnKind::kDate || column.kind == db::ColumnKind::kDateTime) {
    const std::string& s = *cell;
    if (s.starts_with("0000-00-00")) return std::nullopt;
    if (s.size() > 10 && s[10] == ' ') {
      std::string_view time = std::string_view(s).substr(11);
      bool midnight = true;
      for (char c : time)
        if (c != '0' && c != ':' && c != '.') midnight = false;
      if (midnight) return s.substr(0, 10);
      if (time.size() > 8 && time[8] == '.') return s.substr(0, 19);
    }
    return s;
  }
  if (cell->find('\0') == std::string::npos) return cell;
  std::string s = *cell;
  std::erase(s, '\0');
  return s;
}

// Normalise into the row's reused cell: a plain text cell is copied into the capacity the
// previous row left, so that a row costs no allocation of its own.
void NormaliseInto(const db::Column& column, const std::optional<std::string>& cell, txt::Cell& out) {
  if (cell && column.kind != db::ColumnKind::kDate && column.kind != db::ColumnKind::kDateTime &&
      cell->find('\0') == std::string::npos) {
    if (out) out->assign(*cell);
    else out.emplace(*cell);
    return;
  }
  out = Normalise(column, cell);
}

bool EndsWithPdf(std::string_view p) {
  return p.size() >= 4 && Lower(p.substr(p.size() - 4)) == ".pdf";
}

// The attachment's file inside the PDF folder, or "" (logged) when the stored path would lead
// out of it: absolute, a ".." segment, or a link resolving elsewhere.
std::string AttachmentSource(std::string_view stored, const fs::path& pdf_root) {
  std::string_view p = stored;
  for (std::string_view lead : {"/uploads/", "uploads/", "pdf/"})
    if (p.starts_with(lead)) p.remove_prefix(lead.size());
  const fs::path rel(p);
  bool unsafe = p.empty() || rel.is_absolute() || p.front() == '/' || p.front() == '\\';
  for (const auto& seg : rel)
    if (seg == "..") unsafe = true;
  std::error_code ec;
  if (!unsafe) {
    const fs::path real = fs::weakly_canonical(pdf_root / rel, ec);
    const fs::path root = fs::weakly_canonical(pdf_root, ec);
    auto r = root.begin();
    auto it = real.begin();
    for (; r != root.end(); ++r, ++it)
      if (it == real.end() || *it != *r) {
        unsafe = true;
        break;
      }
    if (!unsafe) return real.string();
  }
  ROVALT_LOG("⚠️ [LAPBUL Export TXT] Lampiran di luar folder PDF dilewati: {}", std::string(stored));
  return "";
}

void CopyAttachments(db::Conn& conn, const std::string& quoted, const fs::path& pdf_root,
                     const fs::path& out, const std::string& name) {
  db::ResultSet rs;
  try {
    rs = conn.Query("SELECT `path` FROM " + quoted + " WHERE `path` IS NOT NULL AND `path` <> ''");
  } catch (const std::exception&) {
    return;  // no such table: no attachment for this form
  }
  for (const auto& row : rs.rows) {
    if (row.empty() || !row[0] || !EndsWithPdf(*row[0])) continue;
    const std::string src = AttachmentSource(*row[0], pdf_root);
    if (src.empty()) continue;
    std::error_code ec;
    if (!fs::is_regular_file(src, ec)) continue;
    try {
      utils::CopyFile(src, (out / name).string());
    } catch (const std::exception&) {
      // a copy that fails leaves this attachment out
    }
  }
}

void WriteTextForm(db::Conn& conn, const std::string& table, const std::string& quoted,
                   const std::string& path, const std::string& header, int month) {
  utils::BufferedFile file(path, 0666);
  file.Write(header);
  file.Write("\r\n");
  const uint64_t header_size = file.Size();
  const txt::RowSelection sel = txt::SelectRows(table, month);
  if (sel.write) {
    const auto& reg = tablemap::LapbulTableRegistry();
    auto def_it = reg.find(table);
    const tablemap::TableDef* def =
        (def_it != reg.end() && !def_it->second.Columns.empty()) ? &def_it->second : nullptr;
    txt::TxtRow row;
    std::vector<txt::Cell*> slot;        // result column → its place in `row`
    std::vector<db::Column> columns;
    std::vector<int> pick;               // output field → result column, -1: absent (NULL)
    std::vector<std::string> pick_names;
    const txt::Cell kNull;
    std::string line;
    try {
      // A form's `id` is its own order: the position lines of the ledger forms as the template
      // lists them, a detail form's rows numbered in its key order when the run publishes them.
      // Rows streamed by it give the same file for the same rows, however they were written.
      std::string order;
      for (const db::Column& c : conn.Query("SELECT * FROM " + quoted + " LIMIT 0").columns)
        if (Lower(c.name) == "id") order = " ORDER BY " + db::QuoteIdent(c.name);
      conn.Stream(
          "SELECT * FROM " + quoted + std::string(sel.clause) + order, {},
          [&](const std::vector<db::Column>& cols) {
            columns = cols;
            std::vector<std::string> lower;
            for (const auto& c : cols) lower.push_back(Lower(c.name));
            for (const auto& l : lower) slot.push_back(&row[l]);
            auto find = [&](const std::string& name) {
              int at = -1;
              for (size_t i = 0; i < lower.size(); ++i)
                if (lower[i] == name) at = static_cast<int>(i);  // the last of a name wins
              return at;
            };
            if (def) {
              for (const auto& c : def->Columns) {
                pick.push_back(find(Lower(c.Name)));
                pick_names.push_back(c.Name);
              }
            } else {
              for (size_t i = 0; i < lower.size(); ++i) {
                const std::string& l = lower[i];
                if (l == "id" || l == "deskripsi" || l.find("cbs") != std::string::npos) continue;
                pick.push_back(static_cast<int>(i));
                pick_names.push_back(cols[i].name);
              }
            }
          },
          [&](const db::Row& r) {
            for (size_t i = 0; i < r.size() && i < slot.size(); ++i)
              NormaliseInto(columns[i], r[i], *slot[i]);
            line.clear();
            for (size_t f = 0; f < pick.size(); ++f) {
              if (f) line.push_back('|');
              const txt::Cell& v = pick[f] < 0 ? kNull : *slot[static_cast<size_t>(pick[f])];
              if (def)
                line += txt::formatColumnValue(table, pick_names[f], v, def->Columns[f].Type, row);
              else
                line += txt::formatFallbackValue(pick_names[f], v);
            }
            line += "\r\n";
            file.Write(line);
            return true;
          });
    } catch (const db::DbError&) {
      // A missing table (or a query that broke off) leaves the header alone.
      file.Truncate(header_size);
    }
  }
  file.Close();
}

}  // namespace

ExportWork LapbulTxtExport::GenerateTxtFolder(const Context& ctx, const std::string& prefix,
                                              const std::string& periode, const std::string& jenis,
                                              const std::string& letter) {
  if (periode.empty()) throw InvalidInput("periode wajib diisi");
  const utils::DateTime eom = utils::EndOfMonth(periode);  // refuses a bad period first
  if (!prefix.empty() && !IsReportPrefix(prefix)) throw InvalidInput("prefix tabel tidak valid: " + prefix);
  if (!(jenis.empty() || (jenis.size() == 1 && jenis[0] >= '0' && jenis[0] <= '3')))
    throw InvalidInput("jenis laporan tidak valid: " + jenis);
  ROVALT_LOG("📤 [LAPBUL Export TXT] Memulai pembuatan file TXT OJK periode {} (prefix: {}, jenis: {})...",
             periode, prefix, jenis);
  const auto t = target_->Get();
  if (!t->pool) throw Error("koneksi database belum aktif");
  if (!prefix.empty()) RequireReport(*t->pool, t->main_name, prefix);
  const std::string date_iso = utils::YYYYMMDDStrip(eom);
  std::string date8;
  for (char c : date_iso)
    if (c != '-') date8.push_back(c);
  std::string bank = settings_ ? std::string(utils::TrimSpace(settings_("LBI_SANDI_BANK"))) : "";
  if (bank.empty()) bank = "000000";

  ExportWork work = ExportWork::Create("lapbul_gen_");
  const fs::path out = fs::path(work.dir()) / periode / utils::LocalStamp();
  fs::create_directories(out);
  fs::permissions(out, fs::perms(0755));
  const fs::path pdf_root = pdf_dir_.empty() ? fs::path(utils::GetPdfUploadDir()) : fs::path(pdf_dir_);

  db::Conn conn = t->pool->Acquire(ctx.deadline() == Context::Clock::time_point::max()
                                       ? Context::Clock::now() + std::chrono::minutes(30)
                                       : ctx.deadline());
  for (const CatalogueEntry& e : Catalogue()) {
    if (!e.exported) continue;
    ctx.Check();
    const std::string table(e.table);
    const std::string code(e.text_code);
    const std::string quoted =
        db::QuoteIdent(t->reporting_name, prefix.empty() ? table : prefix + "_" + table);
    if (e.pdf) {
      CopyAttachments(conn, quoted, pdf_root, out, txt::UploadFileName(code, jenis, date8, bank, ".pdf"));
      continue;
    }
    const std::string name = txt::UploadFileName(code, jenis, date8, bank, ".txt");
    try {
      WriteTextForm(conn, table, quoted, (out / name).string(),
                    txt::HeaderLine(bank, date_iso, code, jenis, letter), eom.month);
    } catch (const std::exception& ex) {
      ROVALT_LOG("[Lapbul Txt] Gagal membuat file {}: {}", name, ex.what());
    }
  }
  const std::string zip = (fs::path(work.dir()) / ("LAPBUL_" + periode + ".zip")).string();
  try {
    // The fastest level: libzip's default is zlib's best, over twenty times slower on a large
    // month's files for an archive only a quarter smaller.
    utils::ZipFolder(out.string(), zip, 1);
  } catch (const std::exception& ex) {
    ROVALT_LOG("❌ [LAPBUL Export TXT] Gagal membuat zip: {}", ex.what());
    throw Error(std::string("gagal membuat zip: ") + ex.what());
  }
  ROVALT_LOG("✅ [LAPBUL Export TXT] Berhasil membuat zip TXT: {} ({})", "LAPBUL_" + periode + ".zip", zip);
  work.set_zip(zip);
  return work;
}

}  // namespace rovalt::lapbul
