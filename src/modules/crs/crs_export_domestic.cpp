// The domestic deliverables: the tax authority's XML document and the workbook with the same
// rows. Both read the review listing (included rows only) row by row as the database sends it,
// and share one rounding, so the workbook's header total is the XML's.

#include <memory>
#include <optional>

#include "modules/common/export_work.h"
#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_codes.h"
#include "modules/crs/crs_service.h"
#include "modules/crs/crs_values.h"
#include "modules/crs/crs_xml.h"
#include "pkg/utils/excel_builder.h"

namespace rovalt::crs {

namespace {

// What both files say besides the rows.
struct DomesticHead {
  // Filled by ReadHead. jenis_lk also stands in for an account row that has no institution kind of
  // its own.
  std::string tahun, urutan, npwp, jenis_lk;
};

// Checks the values as the XML will carry them, so each default here has to match the one in
// AppendAccount or AppendPerson. A row without sts_rekening is checked as "02" and written as
// "02"; changing one side alone would check a value that is not the one delivered.
void CheckCodes(const DomesticHead& in, const CrsDomestikItem& r) {
  const std::string& acct = r.nomor_rekening;
  RequireCode(CodeList::kDataKind, "JenisData", acct, DefaultStr(r.jenis_data, "DJP1"));
  RequireCode(CodeList::kInstitutionKind, "JenisLembagaKeuangan", acct,
              DefaultStr(r.jenis_lembaga_keuangan, in.jenis_lk));
  RequireCode(CodeList::kAccountStatus, "StsRekening", acct, DefaultStr(r.sts_rekening, "02"));
  RequireCode(CodeList::kHolderKind, "JenisPemegangRekening", acct,
              DefaultStr(r.jenis_pemegang_rekening, "INDIVIDUAL"));
  RequireCode(CodeList::kCurrency, "MataUang", acct, DefaultStr(r.mata_uang, "IDR"));
  RequireCode(CodeList::kCountry, "KewarganegaraanPemegangRek", acct,
              DefaultStr(r.kewarganegaraan_pemegang_rek, "ID"));
  // A refused country of a controlling person is reported under the account's number, since that
  // is the row staff have to open.
  for (const CrsControllingPerson& p : r.pengendali_entitas)
    RequireCode(CodeList::kCountry, "KodeNegaraCP", acct, DefaultStr(p.kode_negara_cp, "ID"));
}

// Checks the two request values before the configuration is read, and requires the NPWP before
// copying it, because it starts the file name and is repeated in every XML account record.
DomesticHead ReadHead(CrsService& svc, const Context& ctx, const std::string& tahun_raw,
                      const std::string& urutan_raw) {
  DomesticHead in;
  in.tahun = CheckTahun(tahun_raw);
  in.urutan = CheckUrutan(urutan_raw);
  const CrsConfig cfg = svc.GetConfig(ctx);
  RequireNpwp(cfg);
  in.npwp = cfg.npwp_lk_pelapor;
  in.jenis_lk = DefaultStr(cfg.jenis_lk, "DI");
  return in;
}

// Each included row of the year in the listing's order, its codes checked, as the database
// sends it: a year is never held whole. A refused code throws at its row.
template <class OnRow>
void EachIncluded(CrsService& svc, const Context& ctx, const DomesticHead& in, OnRow&& on_row) {
  std::unique_ptr<DomestikRows> rows = svc.OpenDomestik(ctx, in.tahun);
  // One item is reused for all rows, so a callback must copy whatever it wants to keep after it
  // returns.
  CrsDomestikItem r;
  // The included rows come first: the first excluded one ends the file's rows.
  while (rows->Next(r) && r.is_included) {
    // Runs before the callback, so a refused row is never written. Rows before it already were,
    // which is why callers write to a work folder and hand nothing out until the loop has ended.
    CheckCodes(in, r);
    on_row(r);
  }
}

// With npwp 123, tahun 2024 and urutan 1, the extension ".xml" gives "123-ID-2024-1.xml".
std::string FileName(const DomesticHead& in, const char* ext) {
  return in.npwp + "-ID-" + in.tahun + "-" + in.urutan + ext;
}

// Name, country and home address are written for every person, the last two with a default; the
// other elements are left out when empty.
void AppendPerson(pugi::xml_node parent, const CrsControllingPerson& p) {
  pugi::xml_node n = XmlRecord::Group(parent, "DataPengendaliEntitas");
  XmlRecord::Text(n, "NamaCP", p.nama_cp);
  XmlRecord::Text(n, "KodeNegaraCP", DefaultStr(p.kode_negara_cp, "ID"));
  XmlRecord::TextIfAny(n, "TempatLahirCP", p.tempat_lahir_cp);
  XmlRecord::TextIfAny(n, "TglLahirCP", p.tgl_lahir_cp);
  XmlRecord::TextIfAny(n, "NPWPTINCP", p.npwp_tin_cp);
  XmlRecord::TextIfAny(n, "NIKCP", p.nik_cp);
  XmlRecord::TextIfAny(n, "PasportCP", p.pasport_cp);
  XmlRecord::Text(n, "AlamatDomisiliCP", DefaultStr(p.alamat_domisili_cp, "-"));
  XmlRecord::TextIfAny(n, "AlamatKorespondensiCP", p.alamat_korespondensi_cp);
}

// Takes the balance already rounded, so that the figure written here is the very one WriteBody
// adds to the header's total.
void AppendAccount(std::string& out, const DomesticHead& in, const CrsDomestikItem& r,
                   int64_t saldo) {
  XmlRecord rec("DataRekening");
  pugi::xml_node n = rec.root();
  // Rounds each remaining amount on its own and writes it as an integer, without a decimal point.
  const auto whole = [&](const char* name, double v) {
    XmlRecord::Text(n, name, std::to_string(WholeRupiah(v)));
  };
  XmlRecord::Text(n, "NPWPLKPelapor", in.npwp);
  XmlRecord::Text(n, "IdentitasUnik", r.identitas_unik);
  XmlRecord::Text(n, "JenisData", DefaultStr(r.jenis_data, "DJP1"));
  XmlRecord::TextIfAny(n, "IdentitasUnikKoreksi", r.identitas_unik_koreksi);
  XmlRecord::Text(n, "JenisLembagaKeuangan", DefaultStr(r.jenis_lembaga_keuangan, in.jenis_lk));
  XmlRecord::Text(n, "NomorCIF", r.nomor_cif);
  XmlRecord::Text(n, "NomorRekening", r.nomor_rekening);
  XmlRecord::Text(n, "StsRekening", DefaultStr(r.sts_rekening, "02"));
  XmlRecord::Text(n, "JenisPemegangRekening", DefaultStr(r.jenis_pemegang_rekening, "INDIVIDUAL"));
  XmlRecord::Text(n, "MataUang", DefaultStr(r.mata_uang, "IDR"));
  XmlRecord::Text(n, "SaldoAtauNilai", std::to_string(saldo));
  whole("AkumulasiDebit", r.akumulasi_debit);
  whole("AkumulasiKredit", r.akumulasi_kredit);
  whole("Deviden", r.deviden);
  whole("Bunga", r.bunga);
  whole("PhBruto", r.ph_bruto);
  whole("PhLainnya", r.ph_lainnya);
  XmlRecord::Text(n, "NamaPemegangRek", r.nama_pemegang_rek);
  XmlRecord::TextIfAny(n, "NamaLainPemegangRek", r.nama_lain_pemegang_rek);
  XmlRecord::Text(n, "IDPemegangRek", r.id_pemegang_rek);
  XmlRecord::TextIfAny(n, "TINPemegangRek", r.tin_pemegang_rek);
  XmlRecord::TextIfAny(n, "PasporPemegangRek", r.paspor_pemegang_rek);
  XmlRecord::TextIfAny(n, "NIB", r.nib);
  XmlRecord::TextIfAny(n, "AktaPemegangRek", r.akta_pemegang_rek);
  XmlRecord::Text(n, "KewarganegaraanPemegangRek", DefaultStr(r.kewarganegaraan_pemegang_rek, "ID"));
  XmlRecord::TextIfAny(n, "TempatLahirPemegangRek", r.tempat_lahir_pemegang_rek);
  XmlRecord::TextIfAny(n, "TglLahirPemegangRek", r.tgl_lahir_pemegang_rek);
  XmlRecord::Text(n, "AlamatDomPemegangRek", DefaultStr(r.alamat_dom_pemegang_rek, "-"));
  XmlRecord::TextIfAny(n, "AlamatUsahaPemegangRek", r.alamat_usaha_pemegang_rek);
  XmlRecord::TextIfAny(n, "AlamatKorespondensiPemegangRek", r.alamat_korespondensi);
  // Persons are nested inside their account's record, after its own fields; the header counts them
  // over all accounts.
  for (const CrsControllingPerson& p : r.pengendali_entitas) AppendPerson(n, p);
  // Depth 2 places the record under Body, which WriteDomesticXml opens at depth 1. The work file
  // is later copied in unchanged, so the indentation has to be right here.
  rec.AppendTo(out, 2);
}

// The document's records, written to a work file as the rows are read, and what its header
// counts of them: the header comes first but counts the body.
struct DomesticBody {
  DomesticHead head;
  // Declared before records on purpose: members are destroyed in reverse order, so the record
  // file's stream closes before its folder goes away.
  service::ExportWork work;
  // Optional because RecordFile needs its path when constructed, and the path is known only once
  // the work folder exists.
  std::optional<RecordFile> records;
  // total is in whole rupiah: balances written as 1000 and 2500 make it 3500.
  int64_t accounts = 0, persons = 0, total = 0;
};

// Needs head, work and records set beforehand. A refused code leaves through the exception before
// Close, and the export then fails without a document.
void WriteBody(CrsService& svc, const Context& ctx, DomesticBody& b) {
  RecordFile& records = *b.records;
  EachIncluded(svc, ctx, b.head, [&](const CrsDomestikItem& r) {
    // The header's total is the sum of the written balances, never a second rounding.
    const int64_t saldo = WholeRupiah(r.saldo_atau_nilai);
    b.total += saldo;
    b.persons += static_cast<int64_t>(r.pengendali_entitas.size());
    ++b.accounts;
    AppendAccount(records.text(), b.head, r, saldo);
    // Called after each whole record, so the buffer holds about one piece plus at most one record.
    // At 1,048,000 bytes it waits; a further 900-byte record takes it past 1,048,576 and
    // everything collected is written.
    records.Pass();
  });
  // Done here rather than when sending, so that a failed write still refuses the request instead
  // of cutting off a download that has begun.
  records.Close();
}

void WriteDomesticXml(const DomesticBody& b, const DocumentSink& sink) {
  const DomesticHead& in = b.head;
  DocumentOut doc(sink);
  // Refers to the buffer that CopyInto also appends to, so the declaration and header go out ahead
  // of the records in the first piece. A document below 1 MiB reaches the sink in one call, at the
  // final Flush.
  std::string& out = doc.text();
  xml_out::Declaration(out);
  xml_out::OpenLine(out, 0, "<DJPDomestik>");
  {
    XmlRecord header("Header");
    pugi::xml_node h = header.root();
    XmlRecord::Text(h, "NPWPLKPelapor", in.npwp);
    XmlRecord::Text(h, "TahunData", in.tahun);
    XmlRecord::Text(h, "JmlDataRekening", std::to_string(b.accounts));
    XmlRecord::Text(h, "JmlDataPengendaliEntitas", std::to_string(b.persons));
    XmlRecord::Text(h, "NilaiSaldo", std::to_string(b.total));
    header.AppendTo(out, 1);
  }
  // A year without included rows still gives a complete document: zero counts in the header and an
  // empty Body, with the record file left unread.
  if (b.accounts == 0) {
    xml_out::EmptyLine(out, 1, "Body");
  } else {
    xml_out::OpenLine(out, 1, "<Body>");
    // False means the reader has gone, so the closing tags are not worth writing either.
    if (!b.records->CopyInto(doc)) return;
    xml_out::CloseLine(out, 1, "Body");
  }
  xml_out::CloseLine(out, 0, "DJPDomestik", true);
  // Without `all`, a remainder smaller than a piece, closing tags included, would stay in memory
  // and never be sent.
  doc.Flush(true);
}

void Cell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text) {
  // An empty text stays an empty cell; a failed single cell write does not stop the workbook.
  if (!text.empty()) utils::WriteCellText(ws, row, col, text, nullptr);
}

// Unlike an empty text, a zero is written, so an amount column has no gaps.
void Cell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, double number) {
  worksheet_write_number(ws, row, col, number, nullptr);
}

// Fills row 0, so it has to run before the first data row of its sheet, and data starts at row 1.
template <class Names>
void Headings(lxw_worksheet* ws, const Names& names) {
  lxw_col_t c = 0;
  for (const char* h : names) Cell(ws, 0, c++, std::string(h));
}

// The order has to follow the three loops of RekeningRow: 9 texts, 7 amounts and 13 texts make
// these 29 columns. A column added in one place only would shift the values under the wrong
// headings.
constexpr const char* kRekeningHeadings[] = {
    "IdentitasUnik", "JenisData", "IdentitasUnikKoreksi", "JenisLembagaKeuangan", "NomorCIF",
    "NomorRekening", "StsRekening", "JenisPemegangRekening", "MataUang", "SaldoAtauNilai",
    "AkumulasiDebit", "AkumulasiKredit", "Deviden", "Bunga", "PhBruto", "PhLainnya",
    "NamaPemegangRek", "NamaLainPemegangRek", "IDPemegangRek", "TINPemegangRek",
    "PasporPemegangRek", "NIB", "AktaPemegangRek", "KewarganegaraanPemegangRek",
    "TempatLahirPemegangRek", "TglLahirPemegangRek", "AlamatDomPemegangRek",
    "AlamatUsahaPemegangRek", "AlamatKorespondensiPemegangRek"};
// Same order as the 12 texts in PengendaliRow. The first three columns lead back to the account in
// the other sheet.
constexpr const char* kPengendaliHeadings[] = {
    "IdentitasUnik", "NomorCIF", "NomorRekening", "NamaCP", "KodeNegaraCP", "TempatLahirCP",
    "TglLahirCP", "NPWPTINCP", "NIKCP", "PasportCP", "AlamatDomisiliCP", "AlamatKorespondensiCP"};

// Writes the stored texts as they are: where the XML puts a default for a missing value, the
// workbook leaves the cell empty. The column counter runs on through all three loops.
void RekeningRow(lxw_worksheet* ws, lxw_row_t row, const CrsDomestikItem& r) {
  lxw_col_t c = 0;
  for (const std::string* t : {&r.identitas_unik, &r.jenis_data, &r.identitas_unik_koreksi,
                               &r.jenis_lembaga_keuangan, &r.nomor_cif, &r.nomor_rekening,
                               &r.sts_rekening, &r.jenis_pemegang_rekening, &r.mata_uang})
    Cell(ws, row, c++, *t);
  // Amounts keep their stored fractions here. Only the summary's total uses whole rupiah, so
  // adding up this column can give a slightly different figure.
  for (double v : {r.saldo_atau_nilai, r.akumulasi_debit, r.akumulasi_kredit, r.deviden, r.bunga,
                   r.ph_bruto, r.ph_lainnya})
    Cell(ws, row, c++, v);
  for (const std::string* t :
       {&r.nama_pemegang_rek, &r.nama_lain_pemegang_rek, &r.id_pemegang_rek, &r.tin_pemegang_rek,
        &r.paspor_pemegang_rek, &r.nib, &r.akta_pemegang_rek, &r.kewarganegaraan_pemegang_rek,
        &r.tempat_lahir_pemegang_rek, &r.tgl_lahir_pemegang_rek, &r.alamat_dom_pemegang_rek,
        &r.alamat_usaha_pemegang_rek, &r.alamat_korespondensi})
    Cell(ws, row, c++, *t);
}

// The identity comes from the account's row and is repeated for each of its persons.
void PengendaliRow(lxw_worksheet* ws, lxw_row_t row, const std::string& identitas,
                   const CrsControllingPerson& p) {
  lxw_col_t c = 0;
  for (const std::string* t :
       {&identitas, &p.cif, &p.no_rekening, &p.nama_cp, &p.kode_negara_cp, &p.tempat_lahir_cp,
        &p.tgl_lahir_cp, &p.npwp_tin_cp, &p.nik_cp, &p.pasport_cp, &p.alamat_domisili_cp,
        &p.alamat_korespondensi_cp})
    Cell(ws, row, c++, *t);
}

}  // namespace

ExportDocument CrsService::ExportDomestikXML(const Context& ctx, const std::string& tahun,
                                             const std::string& urutan) {
  // Shared because the returned closure must be copyable, as std::function demands, while the body
  // holds an output stream that cannot be copied.
  auto body = std::make_shared<DomesticBody>();
  body->head = ReadHead(*this, ctx, tahun, urutan);
  // Owner-only and removed with the document: the records hold customers' identities.
  body->work = service::ExportWork::Create("crs_body_");
  // Has to follow the creation of the work folder, whose path it uses. The download's name is
  // passed for error texts, so they do not show the internal path.
  body->records.emplace(body->work.dir() + "/body.xml", FileName(body->head, ".xml"));
  WriteBody(*this, ctx, *body);
  std::string name = FileName(body->head, ".xml");
  // The closure captures only the body, not the service or the context, so it can run after the
  // request has ended. The last copy to go releases the work folder.
  return {std::move(name), [body](const DocumentSink& sink) { WriteDomesticXml(*body, sink); }};
}

// Needs no record file: the sheet with the counts is filled after the rows, so accounts go
// straight into the workbook as they are read.
ExportFile CrsService::ExportDomestikExcel(const Context& ctx, const std::string& tahun,
                                               const std::string& urutan) {
  const DomesticHead in = ReadHead(*this, ctx, tahun, urutan);
  const std::string name = FileName(in, ".xlsx");
  // Owner-only and removed on every path: the workbook holds customers' identities.
  auto work = std::make_shared<service::ExportWork>(service::ExportWork::Create("crs_xlsx_"));
  const std::string path = work->dir() + "/" + name;
  {
    utils::XlsxWorkbook wb(path);
    lxw_worksheet* rek = wb.Sheet("DataRekening");
    lxw_worksheet* cp = wb.Sheet("PengendaliEntitas");
    Headings(rek, kRekeningHeadings);
    Headings(cp, kPengendaliHeadings);
    // Each counter names the next free row below the headings, so it is one more than the rows
    // written: three accounts leave rek_row at 4, and the summary shows 3.
    lxw_row_t rek_row = 1, cp_row = 1;
    int64_t total = 0;
    EachIncluded(*this, ctx, in, [&](const CrsDomestikItem& r) {
      RekeningRow(rek, rek_row++, r);
      for (const CrsControllingPerson& p : r.pengendali_entitas) PengendaliRow(cp, cp_row++, r.identitas_unik, p);
      // Same rounding per account as in WriteBody, which keeps this total equal to the XML's
      // NilaiSaldo.
      total += WholeRupiah(r.saldo_atau_nilai);
    });
    lxw_worksheet* induk = wb.Sheet("DataDomestikInduk");
    // Rows are written once, in order (the workbook streams them): label and value together.
    Cell(induk, 0, 0, std::string("NPWPLKPelapor"));
    Cell(induk, 0, 1, in.npwp);
    Cell(induk, 1, 0, std::string("TahunData"));
    Cell(induk, 1, 1, in.tahun);
    Cell(induk, 2, 0, std::string("JmlDataRekening"));
    Cell(induk, 2, 1, static_cast<double>(rek_row - 1));
    Cell(induk, 3, 0, std::string("JmlDataPengendaliEntitas"));
    Cell(induk, 3, 1, static_cast<double>(cp_row - 1));
    Cell(induk, 4, 0, std::string("NilaiSaldo"));
    // A double holds whole numbers exactly up to 2^53, about 9 quadrillion rupiah; a larger total
    // could lose its last digits.
    Cell(induk, 4, 1, static_cast<double>(total));
    wb.Save();
  }
  // Comes after the block above, so the workbook is saved and its object destroyed before the file
  // is handed over.
  work->set_zip(path);
  return {name, std::move(work)};
}

}  // namespace rovalt::crs
