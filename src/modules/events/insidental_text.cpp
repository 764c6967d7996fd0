/*
 * Builds the text file and the archive's entry names from a stored report. Blank header values get
 * defaults first, then the values that go into file names are checked, and only then are the
 * names, the H01 line, the D01 lines and the document list put together.
 */
#include "modules/events/insidental_store.h"

namespace rovalt::events {

ReportFiles InsidentalStore::Files(const std::string& id) const {
  InsidentalReport rep;
  // Every standard exception from Get, a missing report or a failed query alike, leaves here as
  // Error with one common prefix.
  try {
    rep = Get(id);
  } catch (const std::exception& e) {
    throw Error("laporan tidak ditemukan: " + Cause(e));
  }
  std::string period = CleanDate(rep.Get("periode_data"));
  if (period.empty()) period = CleanDate(JakartaToday());
  std::string bank = rep.Get("sandi_ljk");
  if (bank.empty()) bank = BankCode();
  std::string sector = rep.Get("kode_sektor");
  if (sector.empty()) sector = "010201";
  std::string usaha = rep.Get("kode_jenis_usaha");
  if (usaha.empty()) usaha = "01";
  std::string jenis = rep.Get("jenis_pelaporan");
  if (jenis.empty()) jenis = "R";
  // The letter number is written only for submission kind K; otherwise its place in H01 stays
  // empty.
  const std::string surat = jenis == "K" ? rep.Get("nomor_surat") : std::string();
  CheckNameComponent("jenis_pelaporan", jenis);
  CheckNameComponent("periode_data", period);
  CheckNameComponent("sandi_ljk", bank);
  CheckNameComponent("kode_jenis_usaha", usaha);

  ReportFiles out;
  // Kind R, period 20240630, bank 123 and business type 01 give R-I-20240630-123-01, shared by the
  // text file and each PDF entry.
  const std::string stem = jenis + "-I-" + period + "-" + bank + "-" + usaha;
  out.txt_name = "LINS-0100-" + stem + ".txt";
  out.zip_name = "LINS_" + bank + "_" + period + ".zip";
  out.txt = "H01|" + sector + "|" + bank + "|" + period + "|LINS|0100|" + surat + "|\n";
  for (const auto& item : rep.items) {
    out.txt += "D01|";
    for (size_t f = 0; f < 27; ++f) {
      std::string v = kInsidentalItemFields[f].date ? CleanDate(item[f + 1]) : CleanVal(item[f + 1]);
      // The two status members fall back to 1 and 2 when the stored value is empty.
      if (f == 25 && item[f + 1].empty()) v = "1";
      if (f == 26 && item[f + 1].empty()) v = "2";
      out.txt += v + "|";
    }
    out.txt += "\n";
  }
  out.total_items = rep.items.size();
  out.total_docs = rep.docs.size();
  for (const auto& d : rep.docs) {
    std::string ket = d.keterangan_doc;
    // A row without a key gets the one SaveDoc would have built, date then code.
    if (ket.empty()) ket = CleanDate(d.tanggal_kejadian) + CleanVal(d.sandi_laporan);
    CheckNameComponent("keterangan_doc", ket);
    out.docs.push_back({"LINS-0200-" + stem + "-" + ket + ".pdf", d.file_path, d.nama_file});
  }
  return out;
}

}  // namespace rovalt::events
