// The report's workbook: a "Header" sheet with the identity the import and the regulator's
// template read, then one sheet per form that is not a PDF attachment, each with the "Kolom N"
// markers that tie a sheet column to the text-file column it fills. Amounts are written as the
// stored numbers (not rounded), so a workbook read back loses no figure.

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "modules/rbb/rbb_exchange.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_values.h"
#include "pkg/database/database.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

// Stands in for a column the form's table does not have. FormSheet recognises it by this value and
// fills the cell from the label of the row's sandi, so it must not equal a real column name.
constexpr std::string_view kNarrativeColumn = "__narrative_komponen__";

// The workbook owns these formats, so the pointers are good only on its own sheets and only until
// it is closed.
struct Styles {
  lxw_format* header = nullptr;
  lxw_format* marker = nullptr;
  lxw_format* title = nullptr;
  lxw_format* whole = nullptr;
  lxw_format* two_dec = nullptr;
};

Styles MakeStyles(lxw_workbook* wb) {
  Styles s;
  s.header = workbook_add_format(wb);
  format_set_bold(s.header);
  format_set_font_size(s.header, 10);
  format_set_font_color(s.header, 0x1E293B);
  format_set_pattern(s.header, LXW_PATTERN_SOLID);
  format_set_bg_color(s.header, 0xE2E8F0);
  format_set_align(s.header, LXW_ALIGN_CENTER);
  format_set_align(s.header, LXW_ALIGN_VERTICAL_CENTER);
  format_set_text_wrap(s.header);
  format_set_border(s.header, LXW_BORDER_THIN);
  format_set_border_color(s.header, 0xCBD5E1);
  s.marker = workbook_add_format(wb);
  format_set_italic(s.marker);
  format_set_font_size(s.marker, 9);
  format_set_font_color(s.marker, 0x475569);
  format_set_pattern(s.marker, LXW_PATTERN_SOLID);
  format_set_bg_color(s.marker, 0xF8FAFC);
  format_set_align(s.marker, LXW_ALIGN_CENTER);
  format_set_align(s.marker, LXW_ALIGN_VERTICAL_CENTER);
  s.title = workbook_add_format(wb);
  format_set_bold(s.title);
  format_set_font_size(s.title, 12);
  format_set_font_color(s.title, 0x0F172A);
  s.whole = workbook_add_format(wb);
  // Built-in formats 3 and 2 are #,##0 and 0.00. They change only the display: 1250.75 in this
  // format shows as 1,251 while the cell still holds 1250.75, which is what an import reads back.
  format_set_num_format_index(s.whole, 3);
  s.two_dec = workbook_add_format(wb);
  format_set_num_format_index(s.two_dec, 2);
  return s;
}

// Text is cleaned first, and emptiness is judged on the cleaned result. An empty text with a
// format still writes a blank cell, so header and marker rows keep an unbroken fill; without a
// format the cell is left out.
void Text(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const std::string& text,
          lxw_format* f = nullptr) {
  const std::string clean = utils::CleanCellText(text);
  if (clean.empty()) {
    if (f) worksheet_write_blank(ws, r, c, f);
    return;
  }
  utils::WriteCellText(ws, r, c, clean, f);
}

// The kind of submission as the register records it; without a row, the prefix's kind digit.
std::string SubmissionKind(const std::optional<RbbReport>& report, std::string_view prefix) {
  std::string kind = report ? std::string(utils::TrimSpace(report->jenis_pelaporan)) : "";
  if (kind.empty()) {
    // The kind is what follows the last underscore: a prefix ending in "_1" gives "1" and so
    // "Koreksi LJK". A prefix without an underscore leaves the kind empty and ends as "Rutin",
    // like any value other than 1 or 2.
    const size_t bar = prefix.rfind('_');
    if (bar != std::string_view::npos) kind = std::string(prefix.substr(bar + 1));
  }
  if (kind == "1") return "Koreksi LJK";
  if (kind == "2") return "Koreksi OJK";
  return "Rutin";
}

// Decides whether a later-year projection is left blank because of the core capital. A capital of
// 0 or less counts as unknown and hides nothing. The import stores such a blank as NULL in the
// same four forms, so the two lists of form codes have to agree.
bool HidesFuture(std::string_view form, std::string_view column, int64_t modal_inti) {
  if (form != "0310" && form != "0320" && form != "0330" && form != "0400") return false;
  if (column != "proyeksi_des_next1" && column != "proyeksi_des_next2") return false;
  return modal_inti > 0 && !HasThreeYears(modal_inti);
}

struct ExportCol {
  std::string db_col, label;
  // One-based position in the text file; 0 means the column has no place there and gets an empty
  // marker.
  int kolom_no = 0;
};

// Builds the sheet's columns in the order of the form's table columns, without id. A column with
// no label, or an empty one, is headed by its database name.
std::vector<ExportCol> Columns(const FormMeta& form) {
  std::vector<ExportCol> out;
  for (size_t i = 0; i < form.columns.size(); ++i) {
    const std::string& c = form.columns[i];
    if (utils::EqualFold(c, "id")) continue;
    ExportCol col{c, i < form.labels.size() && !form.labels[i].empty() ? form.labels[i] : c, 0};
    // The marker follows the text-file order, not the sheet order. With txt_cols of flag_detail,
    // sandi, uraian, the column sandi is found at k = 1 and becomes "Kolom 2".
    for (size_t k = 0; k < form.txt_cols.size(); ++k)
      if (utils::EqualFold(form.txt_cols[k], c)) {
        col.kolom_no = static_cast<int>(k) + 1;
        break;
      }
    out.push_back(col);
    // The label column goes straight after sandi, so a reader sees which component the text
    // belongs to. Its 0 keeps it out of the "Kolom N" mapping.
    if (form.is_narrative && utils::EqualFold(c, "sandi"))
      out.push_back({std::string(kNarrativeColumn), "Komponen", 0});
  }
  return out;
}

// Labels go to the second sheet row and values to the third, leaving the first empty. The value
// columns below are fixed numbers, so a change in the order of the labels has to be repeated
// there.
void HeaderSheet(utils::XlsxWorkbook& wb, const Styles& st, bool reb, const ExportRequest& req,
                 const std::string& kind, const std::string& date) {
  lxw_worksheet* ws = wb.Sheet("Header");
  const std::string nama = reb ? "Laporan Pelaksanaan dan Pengawasan Bisnis BPR"
                               : "Laporan Rencana Bisnis BPR";
  const std::vector<std::string> labels =
      reb ? std::vector<std::string>{"Sandi LJK", "Periode Data", "Nama Laporan", "Kode Laporan",
                                     "Penyampaian Laporan", "Modal Inti", "Nomor Surat"}
          : std::vector<std::string>{"Sandi LJK", "Periode Data", "Nama Laporan", "Kode Laporan",
                                     "Modal Inti BPR", "Penyampaian Laporan",
                                     "Nomor Surat Koreksi"};
  for (size_t c = 0; c < labels.size(); ++c) Text(ws, 1, static_cast<lxw_col_t>(c), labels[c], st.header);
  Text(ws, 2, 0, req.sandi_bank);
  Text(ws, 2, 1, date);
  Text(ws, 2, 2, nama);
  Text(ws, 2, 3, req.kode_laporan);
  // The two reports swap these columns: the realisation has the submission kind in column 4 and
  // the capital in 5, the plan the other way round.
  const lxw_col_t modal_col = reb ? 5 : 4;
  worksheet_write_number(ws, 2, modal_col, static_cast<double>(req.modal_inti), nullptr);
  Text(ws, 2, reb ? 4 : 5, kind);
  Text(ws, 2, 6, req.nomor_surat);
}

// Writes strictly downwards: title, identity line, an empty row, labels, markers, the table's
// rows, then the footer block. The import finds its columns by the marker row and its footer texts
// by the "Isian" heading, so both must keep their wording.
void FormSheet(utils::XlsxWorkbook& wb, const Styles& st, RbbService& svc, const Context& ctx,
               const ExportRequest& req, const FormMeta& form) {
  const bool reb = IsRebCode(req.kode_laporan);
  lxw_worksheet* ws = wb.Sheet(std::string(reb ? "REB." : "RBB.") + form.code);
  Text(ws, 0, 0, "Form " + form.code + " - " + form.name, st.title);
  Text(ws, 1, 0,
       "Kode Laporan: " + req.kode_laporan + " | Periode: " + req.periode +
           " | Modal Inti: Rp " + std::to_string(req.modal_inti));
  const std::vector<ExportCol> cols = Columns(form);
  // The workbook is written in constant memory: a row is complete before the next one starts.
  for (size_t c = 0; c < cols.size(); ++c)
    Text(ws, 3, static_cast<lxw_col_t>(c), cols[c].label, st.header);
  for (size_t c = 0; c < cols.size(); ++c)
    Text(ws, 4, static_cast<lxw_col_t>(c),
         cols[c].kolom_no > 0 ? "Kolom " + std::to_string(cols[c].kolom_no) : "", st.marker);

  lxw_row_t row = 5;
  const std::string table = FormTable(svc.GetDbNamePelaporan(), req.prefix, form.code, req.kode_laporan);
  try {
    db::Conn conn = svc.Pool()->Acquire();
    // Filled once, when the result's columns become known and before the first row arrives.
    // Entries line up with cols, so the row callback can use the same c for both.
    std::vector<int> index;  // export column → result column, -1 none
    conn.Stream(
        "SELECT * FROM " + table + " ORDER BY id", {},
        [&](const std::vector<db::Column>& rc) {
          for (const ExportCol& c : cols) {
            int at = -1;
            for (size_t i = 0; i < rc.size(); ++i)
              if (utils::EqualFold(rc[i].name, c.db_col)) at = static_cast<int>(i);
            index.push_back(at);
          }
        },
        [&](const db::Row& r) {
          // Finds a value by column name for rules that depend on another column of the same row.
          // A column that is absent and a stored NULL both come back as nullopt.
          const auto value = [&](std::string_view name) -> std::optional<std::string> {
            for (size_t c = 0; c < cols.size(); ++c)
              if (utils::EqualFold(cols[c].db_col, name) && index[c] >= 0) return r[index[c]];
            return std::nullopt;
          };
          const std::string sandi = value("sandi").value_or("");
          for (size_t c = 0; c < cols.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const std::string& name = cols[c].db_col;
            if (name == kNarrativeColumn) {
              Text(ws, row, col, lookupNarrativeLabel(req.kode_laporan, form.code, sandi));
              continue;
            }
            // A parent office is written only for office kinds 21, 23 and 26. The import applies
            // the same rule and empties the column for the others.
            if (form.code == "1000" && utils::EqualFold(name, "kantor_induk")) {
              const std::string kind = StripRefCode(value("jaringan_kantor").value_or(""));
              if (kind != "21" && kind != "23" && kind != "26") continue;
            }
            if (HidesFuture(form.code, utils::Lower(name), req.modal_inti)) continue;
            // A missing column or a NULL leaves the cell out altogether, so it stays distinct from
            // a written 0.
            if (index[c] < 0 || !r[index[c]]) continue;
            const std::string& v = *r[index[c]];
            if (IsRefCodedColumn(name)) {
              Text(ws, row, col, formatRefForForm(form.code, name, v));
            } else if (isNumericColumn(name)) {
              // A stored value that does not parse as a number is left blank, not written as text
              // into an amount column.
              const auto n = parseImportNumber(v);
              if (!n) continue;
              // Only columns counted as integers are rounded in the value. Other amounts go out
              // unrounded, and the percent test merely picks the format that shows two decimals;
              // it needs sandi because the answer can differ by row.
              if (isIntegerNumericColumn(name))
                worksheet_write_number(ws, row, col, RoundHalfAway(*n), st.whole);
              else if (isDecimalPercentColumn(form.code, name, sandi))
                worksheet_write_number(ws, row, col, *n, st.two_dec);
              else
                worksheet_write_number(ws, row, col, *n, st.whole);
            } else {
              Text(ws, row, col, v);
            }
          }
          ++row;
          return true;
        });
  } catch (const db::DbError& e) {
    // A report made before a form joined the catalogue has no table for it: an empty sheet.
    if (e.code() != db::kErrNoSuchTable)
      throw Error("form " + form.code + " tidak terbaca: " + e.what());
  }

  if (!form.has_footer) return;
  const FooterTexts footer = GetFooter(svc, ctx, req.prefix, form.code);
  // The row counter stands one past the last data row, so m + 1 leaves a gap. With 10 rows it ends
  // at 15: row 15 stays empty, the heading is at 16, F01 at 17 and F02 at 18, all zero-based. A
  // missing table leaves it at 5, and the footer still follows.
  const lxw_row_t m = row;
  Text(ws, m + 1, 0, "Flag Footer", st.header);
  Text(ws, m + 1, 1, "Nama Komponen", st.header);
  Text(ws, m + 1, 2, "", st.header);
  Text(ws, m + 1, 3, "Isian", st.header);
  Text(ws, m + 2, 0, "F01");
  Text(ws, m + 2, 1, form.footer_label.empty() ? "Alasan/Pertimbangan" : form.footer_label);
  Text(ws, m + 2, 3, footer.alasan);
  if (form.has_f02) {
    Text(ws, m + 3, 0, "F02");
    Text(ws, m + 3, 1, form.footer_f02_label.empty() ? "Strategi" : form.footer_f02_label);
    Text(ws, m + 3, 3, footer.strategi);
  }
}

}  // namespace

// Returns the trimmed value unchanged when the form's column has no reference list, so a caller
// can pass any column.
std::string formatRefForForm(std::string_view form_code, std::string_view column,
                             std::string_view value) {
  const std::string v(utils::TrimSpace(value));
  if (v.empty()) return v;
  if (const auto* items = refItemsForFormColumn(form_code, column)) return FormatRefDisplay(*items, v);
  return v;
}

// The sandi is trimmed and then compared exactly. An unknown one gives an empty label, which
// leaves the cell blank.
std::string lookupNarrativeLabel(std::string_view kode_laporan, std::string_view form_code,
                                 std::string_view sandi) {
  const std::string_view want = utils::TrimSpace(sandi);
  for (const NarrativeSandiMeta& item : getNarrativeMetaSlice(kode_laporan, form_code))
    if (item.sandi == want) return item.label;
  return "";
}

ExportResult ExportExcelWithMeta(RbbService& svc, const Context& ctx, ExportRequest req,
                                 const std::string& path) {
  CheckPrefix(req.prefix);
  if (!svc.Pool()) throw Error("koneksi database belum siap");
  const std::optional<RbbReport> report = svc.FindReport(ctx, req.prefix, req.kode_laporan);
  // The register only fills what the request left empty, except the capital: a positive registered
  // figure replaces the one in the request.
  if (report) {
    if (req.kode_laporan.empty()) req.kode_laporan = report->kode_laporan;
    if (req.periode.empty()) req.periode = report->periode;
    if (req.nomor_surat.empty()) req.nomor_surat = report->nomor_surat;
    if (report->modal_inti > 0) req.modal_inti = report->modal_inti;
  }
  if (req.kode_laporan.empty()) {
    // With no code from the request or the register, the tables decide. It is a realisation only
    // if reb_0200 exists and rbb_0310 does not; in every other case it is a plan.
    const std::string rep = svc.GetDbNamePelaporan();
    const bool reb = svc.tableExists(ctx, rep, ReportTableName(req.prefix, "reb_0200")) &&
                     !svc.tableExists(ctx, rep, ReportTableName(req.prefix, "rbb_0310"));
    req.kode_laporan = std::string(reb ? kKodeReb : kKodeRbb);
  }
  req.kode_laporan = utils::Upper(utils::TrimSpace(req.kode_laporan));
  if (req.kode_laporan != kKodeRbb && req.kode_laporan != kKodeReb)
    throw InvalidInput("kodeLaporan tidak valid: " + req.kode_laporan);
  const bool reb = IsRebCode(req.kode_laporan);
  // The first six characters of the prefix serve as the period, so "202511_0" gives "202511".
  if (req.periode.empty() && req.prefix.size() >= 6) req.periode = req.prefix.substr(0, 6);
  if (req.sandi_bank.empty()) req.sandi_bank = svc.lookupSandiBank(ctx);

  // Dashes are dropped so that "2025-11" and "202511" reach the date routine in the same shape.
  std::string compact;
  for (char c : req.periode)
    if (c != '-') compact += c;
  const std::string date = normalizePeriodeDates(compact, reb).dashed;

  // The workbook is opened only after the prefix, code and period are settled, so a rejected
  // request never gets this far. A form that cannot be read throws before Save is reached.
  utils::XlsxWorkbook wb(path);
  const Styles st = MakeStyles(wb.raw());
  HeaderSheet(wb, st, reb, req, SubmissionKind(report, req.prefix), date);
  for (const FormMeta& form : FormsFor(req.kode_laporan)) {
    if (form.is_pdf) continue;
    FormSheet(wb, st, svc, ctx, req, form);
  }
  wb.Save();
  return {req.kode_laporan, req.periode};
}

}  // namespace rovalt::rbb
