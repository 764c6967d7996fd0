// The segment rules as pure functions: one account row in, one segment row out. No database.

#include <gtest/gtest.h>

#include <set>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/slik_builders.h"
#include "modules/slik/pipeline/slik_columns.h"
#include "modules/slik/slik_k01_map.h"
#include "pkg/tablemap/table_map.h"

namespace rovalt::slik::pipeline {
namespace {

using utils::DbValue;

// Builds an account row from name and text pairs. A nullptr text becomes SQL NULL and "" stays an
// empty text, so tests can tell the two apart; a column left out is absent from the row
// altogether. A name given twice keeps its last value.
SlikRow Row(std::initializer_list<std::pair<const char*, const char*>> kv) {
  SlikRow r;
  for (const auto& [k, v] : kv) r[k] = v ? DbValue::Bytes(v) : DbValue::Null();
  return r;
}

// The reporting period of these tests is the last day of December 2025, so a disbursement on
// 2025-12-05 falls in the reported month and one on 2024-12-05 does not, although the month number
// is the same.
utils::DateTime Period() { return utils::ParseFlexibleDate("2025-12-31"); }

// Renders a built value for comparison by its held type: integers print plain and doubles with two
// decimals, so an expected "2" means an integer or a text while "1500000.00" normally means a
// double. NULL prints as "<null>", which keeps it apart from an empty text.
std::string Text(const db::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", *d);
    return buf;
  }
  return "<null>";
}

// The value of `column` in a built row of `s`.
std::string Col(Segment s, const RowValues& values, const char* column) {
  // ValueIndex counts only the bound values, not the table columns: D01 has 39 columns but 36
  // values. A column written as a constant therefore cannot be looked up through this helper.
  const int i = LayoutOf(s).ValueIndex(column);
  EXPECT_GE(i, 0) << column;
  EXPECT_EQ(values.size(), LayoutOf(s).values);
  // EXPECT_GE records a failure but lets the function run on, so the negative index has to be
  // caught here before it is cast to an unsigned one.
  return i < 0 ? "" : Text(values[static_cast<std::size_t>(i)]);
}

TEST(SlikColumns, CountsPerSegmentAndTheRegistryContract) {
  // Where the two counts differ, the gap is the columns that take no bound value. For F01 it is 50
  // - 44 = 6, the six constants spelled out at the end of this test. Adding or removing a column
  // means changing these numbers too.
  struct Case {
    Segment s;
    std::size_t values, columns;
  } cases[] = {{Segment::kD01, 36, 39}, {Segment::kD02, 28, 31}, {Segment::kM01, 15, 15},
               {Segment::kK01, 21, 23}, {Segment::kP01, 13, 14}, {Segment::kF01, 44, 50},
               {Segment::kF06, 20, 21}, {Segment::kA01, 27, 28}};
  for (const Case& c : cases) {
    const SegmentLayout& layout = LayoutOf(c.s);
    EXPECT_EQ(layout.values, c.values) << layout.code;
    EXPECT_EQ(layout.columns.size(), c.columns) << layout.code;
    // Every written column is a registry column (F01 adds its two of the core's own).
    const auto* def = tablemap::ResolveTableDef(layout.code);
    // The fatal form is needed because def is dereferenced next. It ends the whole test, so the
    // segments after a missing one are not checked in that run.
    ASSERT_NE(def, nullptr);
    std::set<std::string> registry, written;
    for (const auto& col : def->Columns) registry.insert(col.Name);
    for (const auto& col : layout.columns)
      if (col.written) written.insert(col.name);
    if (c.s == Segment::kF01) registry.insert({"no_rekening_cbs", "kode_gabung"});
    // This direction, written columns being registry columns, holds for K01 as well. The equality
    // check below adds the other direction and would catch a registry column that no writer fills.
    for (const auto& w : written) EXPECT_TRUE(registry.count(w)) << layout.code << " " << w;
    // Apart from K01 (whose statement fills fewer amounts than the registry lists) a writer
    // fills every registry column.
    if (c.s != Segment::kK01) {
      EXPECT_EQ(written, registry) << layout.code;
    }
  }
  // Constants and NULL-if-empty columns as the statements write them.
  const SegmentLayout& f01 = LayoutOf(Segment::kF01);
  // Both strings are gathered in layout order, so they pin the order of the columns as well as
  // their content. Text constants carry their SQL quotes ('D'), while numbers and NULL stand bare,
  // as they go into the statement.
  std::string consts, nulls;
  for (const auto& col : f01.columns) {
    if (!col.value) consts += col.name + "=" + col.constant + " ";
    if (col.null_if_empty) nulls += col.name + " ";
  }
  EXPECT_EQ(consts,
            "flag_detail='D' baru_perpanjangan='0' denda=0 frekuensi_tunggakan=0 "
            "tanggal_restrukturisasi_awal=NULL tanggal_restrukturisasi_akhir=NULL ");
  EXPECT_EQ(nulls,
            "tanggal_akad_awal tanggal_akad_akhir tanggal_awal_kredit tanggal_mulai "
            "tanggal_jatuh_tempo tanggal_macet tanggal_kondisi ");
}

TEST(SlikK01Map, EveryMappedColumnIsARegistryColumn) {
  std::set<std::string> k01, f06;
  for (const auto& c : tablemap::ResolveTableDef("K01")->Columns) k01.insert(c.Name);
  for (const auto& c : tablemap::ResolveTableDef("F06")->Columns) f06.insert(c.Name);
  int mapped = 0, unmapped = 0;
  for (const K01NameMap& m : kK01NameMap) {
    // An empty column marks a name that has no registry counterpart. Such names are counted
    // instead of looked up, and the two totals below account for all 33 entries of the map.
    if (m.column.empty()) {
      ++unmapped;
      continue;
    }
    ++mapped;
    EXPECT_TRUE((m.segment == "K01" ? k01 : f06).count(std::string(m.column))) << m.name;
  }
  EXPECT_EQ(mapped, 27);
  EXPECT_EQ(unmapped, 6);
  EXPECT_EQ(K01RegistryColumn("kas"), "kas_dan_setara_kas");
  EXPECT_EQ(K01RegistryColumn("posisi_laporan"), "posisi_laporan_keuangan");
  // The same lookup serves two segments: without a second argument it searches K01, and F06 has to
  // be asked for by name. A name without a registry column, such as sumber_dana here, gives an
  // empty text.
  EXPECT_EQ(K01RegistryColumn("nominal_kewajiban", "F06"), "baki_debet");
  EXPECT_EQ(K01RegistryColumn("sumber_dana", "F06"), "");
}

TEST(SlikBuilders, CutsBytesAtACharacterBoundary) {
  // The limit counts bytes, not characters, and the result may be shorter than the limit: "abé" is
  // four bytes, so a limit of 3 backs up to "ab", and the three-byte "€" does not fit into 2 at
  // all.
  EXPECT_EQ(CutBytes("abcdef", 4), "abcd");
  EXPECT_EQ(CutBytes("ab", 4), "ab");
  EXPECT_EQ(CutBytes("abé", 3), "ab");   // é is two bytes: never half of it
  EXPECT_EQ(CutBytes("abé", 4), "abé");
  EXPECT_EQ(CutBytes("€uro", 2), "");
}

// A bureau number that is empty, blank or zeros only was never given: the customer's own id
// keys the debtor, so such customers neither meet under one key nor lose their debtor line.
TEST(SlikBuilders, DebtorKeyTakesTheIdWhereTheBureauNumberIsMissing) {
  // The separators go before the zero test, which is why "0-0" counts as missing. Leading zeros of
  // a real number stay ("0012"), and "10" is kept because not all its digits are zero. The
  // fallback id is cleaned the same way, "N-01" to "N01". An empty want means that neither source
  // gives a key.
  const struct {
    const char* cif;
    const char* id;
    const char* want;
  } cases[] = {{"0", "N-01", "N01"},  {"000", "N01", "N01"}, {" 0 ", "N01", "N01"},
               {"0-0", "N01", "N01"}, {"", "N01", "N01"},    {" ", "N01", "N01"},
               {nullptr, "N01", "N01"}, {"0012", "N01", "0012"}, {"C.7", "N01", "C7"},
               {"10", "N01", "10"},   {"0", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(CifOf(Row({{"no_cif_slik", c.cif}, {"nasabah_id", c.id}})), c.want)
        << (c.cif ? c.cif : "NULL");
    // The same row goes through the builder as well, so the key from CifOf and the cif column of
    // the debtor line cannot drift apart. Without a key there is no D01 row at all.
    const auto d01 = BuildD01(Row({{"no_cif_slik", c.cif}, {"nasabah_id", c.id}}), Period(), 5, false);
    if (*c.want) {
      ASSERT_TRUE(d01) << (c.cif ? c.cif : "NULL");
      EXPECT_EQ(Col(Segment::kD01, d01->values, "cif"), c.want);
    } else {
      EXPECT_FALSE(d01);
    }
  }
}

TEST(SlikBuilders, DebtorD01Rules) {
  // Both the bureau number and the id consist of punctuation and spaces only. Nothing is left of
  // either after cleaning, so the builder returns no row instead of one with an empty key.
  const auto none = BuildD01(Row({{"no_cif_slik", " .-/ "}, {"nasabah_id", "--"}}), Period(), 5, false);
  EXPECT_FALSE(none.has_value());

  // There is no bureau number here, so the cif comes from nasabah_id with its dash and space
  // removed. Most of the other fields are deliberately untidy, each one exercising a cleaning rule
  // checked below.
  const SlikRow base = Row({{"nasabah_id", "00-12 3"},
                            {"no_id", "1234567890123456789012345678 90"},
                            {"nama_nasabah", "Budi  \"Santoso\""},
                            {"telpon", ""},
                            {"hp", "0812-345 678"},
                            {"tempat_bekerja", "12345"},
                            {"slik_kode_bidang_usaha", "452114"},
                            {"jumlah_tanggungan", "2.9"},
                            {"penghasilan_utama", "1500000"},
                            {"jenis_id", "1x"},
                            {"tgl_realisasi", "2024-12-05"}});
  auto r = BuildD01(base, Period(), 100, false);
  ASSERT_TRUE(r);
  const auto& v = r->values;
  EXPECT_EQ(Col(Segment::kD01, v, "cif"), "00123");
  EXPECT_EQ(Col(Segment::kD01, v, "jenis_identitas"), "1");
  // The space is removed first, leaving 30 digits, and the result is then cut to 25.
  EXPECT_EQ(Col(Segment::kD01, v, "nik"), "1234567890123456789012345");
  EXPECT_EQ(Col(Segment::kD01, v, "nama_identitas"), "Budi Santoso");
  EXPECT_EQ(Col(Segment::kD01, v, "nama_lengkap"), "Budi Santoso");
  // telpon is empty, so the landline column takes the mobile number, cleaned of its dash and space
  // like the mobile column itself.
  EXPECT_EQ(Col(Segment::kD01, v, "no_telepon"), "0812345678");
  EXPECT_EQ(Col(Segment::kD01, v, "no_telepon_genggam"), "0812345678");
  EXPECT_EQ(Col(Segment::kD01, v, "tempat_bekerja"), "NA");
  EXPECT_EQ(Col(Segment::kD01, v, "kode_bidang_usaha"), "410114");
  // The fraction is dropped, not rounded: 2.9 gives 2.
  EXPECT_EQ(Col(Segment::kD01, v, "jumlah_tanggungan"), "2");
  EXPECT_EQ(Col(Segment::kD01, v, "penghasilan_kotor"), "1500000.00");
  EXPECT_EQ(Col(Segment::kD01, v, "perjanjian_pisah_harta"), "T");
  EXPECT_EQ(Col(Segment::kD01, v, "operasi_data"), "U");
  EXPECT_TRUE(r->fingerprinted);

  // The balance and the paid-off flag are decisive: a zero balance or a settled account gives "U"
  // without a fingerprint, even for a disbursement in the period. Otherwise the date decides: the
  // reported month gives "C", the same month a year earlier "U", and an empty or unreadable date
  // counts as new, "C". A negative balance is not treated as zero.
  struct Op {
    const char* tgl;
    double balance;
    bool lunas;
    const char* code;
    bool fingerprinted;
  } ops[] = {{"2025-12-05", 100, false, "C", true}, {"2024-12-05", 100, false, "U", true},
             {"", 100, false, "C", true},           {"kemarin", -5, false, "C", true},
             {"2025-12-05", 0, false, "U", false},  {"2025-12-05", 100, true, "U", false}};
  for (const Op& o : ops) {
    // Each case works on its own copy, so a changed date does not carry over into the next one.
    SlikRow row = base;
    row["tgl_realisasi"] = DbValue::Bytes(o.tgl);
    auto b = BuildD01(row, Period(), o.balance, o.lunas);
    ASSERT_TRUE(b);
    EXPECT_EQ(Col(Segment::kD01, b->values, "operasi_data"), o.code) << o.tgl << " " << o.balance;
    EXPECT_EQ(b->fingerprinted, o.fingerprinted) << o.tgl;
  }
}

TEST(SlikBuilders, BusinessFieldFormAndDeedDates) {
  // In the two translated codes only the first three digits change: 452114 becomes 410114 and
  // 521100 becomes 471100. An empty or five-digit code falls back to "009000", and a seven-digit
  // one passes through as it is.
  struct Field {
    const char* in;
    const char* out;
  } fields[] = {{"452114", "410114"}, {"521100", "471100"}, {"12345", "009000"},
                {"", "009000"},       {"1234567", "1234567"}};
  for (const Field& f : fields) EXPECT_EQ(KodeBidangUsaha(f.in), f.out) << f.in;

  // A usable code wins over the name: "23" gives "05" even though the name begins with PT. Only an
  // empty code or "00" lets the name decide, and a name with no known form ends as "99". A code
  // without a translation, such as "77", is passed on unchanged.
  struct Form {
    const char* code;
    const char* name;
    const char* out;
  } forms[] = {{"16", "APA SAJA", "02"}, {"", "PT MAJU", "01"},     {"", "CV JAYA", "03"},
               {"", "KOPERASI X", "04"}, {"", "YAYASAN Y", "05"}, {"00", "TOKO", "99"},
               {"", "TOKO", "99"},       {"77", "TOKO", "77"},      {"23", "PT X", "05"}};
  for (const Form& f : forms) EXPECT_EQ(KodeJenisBadanUsaha(f.code, f.name), f.out) << f.code;

  // Dates in 1899 and 1850 come out empty whichever way they are written, and so does NULL. A time
  // part is cut off, but text that is no date, such as "entah", is kept as it stands, so callers
  // cannot rely on the result being a date.
  struct Deed {
    DbValue in;
    const char* out;
  } deeds[] = {{DbValue::Bytes("30/12/1899"), ""},
               {DbValue::Bytes("1899-12-30"), ""},
               {DbValue::Bytes("01/02/1850"), ""},
               {DbValue::Bytes("1995-03-04 10:11:12"), "1995-03-04"},
               {DbValue::Bytes("entah"), "entah"},
               {DbValue::Null(), ""}};
  for (const Deed& d : deeds) EXPECT_EQ(DeedDate(d.in), d.out) << d.out;

  // The first deed date is a zero date, so the builder moves on to tgl_akte_awal. No form code is
  // given either, and the lower-case "pt" in the name still yields "01", so the match must not
  // depend on case.
  auto r = BuildD02(Row({{"no_cif_slik", "C1"},
                         {"nama_nasabah", "pt sejahtera"},
                         {"tgl_akta_pendirian_awal", "0000-00-00"},
                         {"tgl_akte_awal", "2001-02-03"},
                         {"no_akte_awal", "A-1"},
                         {"email", " x@y "}}),
                    Period(), 10, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(Col(Segment::kD02, r->values, "kode_jenis_badan_usaha"), "01");
  EXPECT_EQ(Col(Segment::kD02, r->values, "tanggal_akte_pendirian"), "2001-02-03");
  EXPECT_EQ(Col(Segment::kD02, r->values, "no_akte_pendirian"), "A-1");
  EXPECT_EQ(Col(Segment::kD02, r->values, "go_public"), "T");
  EXPECT_EQ(Col(Segment::kD02, r->values, "alamat_email"), "x@y");
}

TEST(SlikBuilders, OwnerFinancialGuarantor) {
  // Halves round away from zero, so 33.5 gives 34 and -2.5 gives -3. The share is capped at 100
  // but has no floor at 0.
  struct Share {
    double in;
    int64_t out;
  } shares[] = {{33.5, 34}, {150, 100}, {-2.5, -3}, {33.4, 33}};
  for (const Share& s : shares) EXPECT_EQ(PangsaKepemilikan(s.in), s.out) << s.in;

  OwnerItem o;
  o.no_id = "12-34";
  o.nama = "Ani\tWati";
  o.pangsa = 33.5;
  const RowValues m = BuildM01("C1", o, "U");
  // M01 has 15 values for 15 columns, so flag_detail is a bound value here, whereas F01 writes it
  // as a constant.
  EXPECT_EQ(Col(Segment::kM01, m, "flag_detail"), "D");
  EXPECT_EQ(Col(Segment::kM01, m, "no_identitas"), "1234");
  EXPECT_EQ(Col(Segment::kM01, m, "nama_pemilik"), "Ani Wati");
  EXPECT_EQ(Col(Segment::kM01, m, "pangsa_kepemilikan"), "34");
  // A zero balance wins over a disbursement in the reported month, the same order of precedence as
  // in D01.
  EXPECT_EQ(M01Operasi(Row({{"tgl_realisasi", "2025-12-01"}}), Period(), 0), "U");
  EXPECT_EQ(M01Operasi(Row({{"tgl_realisasi", "2025-12-01"}}), Period(), 5), "C");

  FinancialItem f;
  // Amounts are filled by position and only two are set. The untouched ones must come out as 0.00,
  // and the 55 at index 6 must not slip into a neighbouring column, which piutang_bukan_usaha
  // checks.
  f.amounts[0] = 1000;
  f.amounts[6] = 55;  // piutang_tidak_lancar is never reported
  f.posisi = "2025-06-30";
  const RowValues k = BuildK01("C1", f);
  EXPECT_EQ(Col(Segment::kK01, k, "aset"), "1000.00");
  EXPECT_EQ(Col(Segment::kK01, k, "aset_lancar"), "0.00");
  EXPECT_EQ(Col(Segment::kK01, k, "piutang_bukan_usaha"), "0.00");
  EXPECT_EQ(Col(Segment::kK01, k, "posisi_laporan_keuangan"), "2025-06-30");

  // Unlike the ownership share, this percentage is held between 0 and 100 and rounds halves to the
  // even neighbour: 62.5 gives 62 while 63.5 gives 64. The two rounding rules are not
  // interchangeable.
  struct Pct {
    double in;
    const char* out;
  } pcts[] = {{120, "100"}, {-5, "0"}, {62.5, "62"}, {63.5, "64"}, {50.4, "50"}};
  for (const Pct& p : pcts) EXPECT_EQ(ProsentaseDijamin(p.in), p.out) << p.in;

  EXPECT_FALSE(BuildP01(Row({{"penjamin", " "}}), Period(), 5));
  // no_rekening_slik is nothing but dashes, so the plain account number is used, cleaned to
  // "00122". The 29-digit identity is cut to 25. A zero balance gives "D" here, where the debtor
  // and owner lines give "U".
  auto p = BuildP01(Row({{"penjamin", "Ayah"},
                         {"no_rekening_slik", "--"},
                         {"no_rekening", "001-22"},
                         {"identitas_penjamin", "12345678901234567890123456789"},
                         {"slik_persentasi_penjamin", "62.5"}}),
                    Period(), 0);
  ASSERT_TRUE(p);
  EXPECT_EQ(Col(Segment::kP01, *p, "no_rekening"), "00122");
  EXPECT_EQ(Col(Segment::kP01, *p, "no_identitas_penjamin"), "1234567890123456789012345");
  EXPECT_EQ(Col(Segment::kP01, *p, "prosentase_dijamin"), "62");
  EXPECT_EQ(Col(Segment::kP01, *p, "operasi_data"), "D");
}

TEST(SlikBuilders, CollectibilityTable) {
  // The flag selects the segment, true for F01 and false for F06. "DP" is the one code here that
  // differs between them, 2 against 1. Case and surrounding blanks do not matter, an empty code
  // counts as 1, and digits pass through.
  struct Case {
    const char* in;
    const char* f01;
    const char* f06;
  } cases[] = {{" kl ", "3", "3"}, {"DP", "2", "1"}, {"DPK", "2", "2"}, {"L", "1", "1"},
               {"", "1", "1"},     {"m", "5", "5"},  {"4", "4", "4"},   {"D", "4", "4"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Kolektibilitas(c.in, true), c.f01) << c.in;
    EXPECT_EQ(Kolektibilitas(c.in, false), c.f06) << c.in;
  }
}

TEST(SlikBuilders, CreditF01Rules) {
  // The amounts start at zero and the arrears at 500 over 12.7 days, so each case below overrides
  // just the columns its rule depends on. The account number is reported twice: stripped to
  // "001234" in no_rekening, and only trimmed to "001-234" in no_rekening_cbs.
  const SlikRow base = Row({{"no_rekening", " 001-234 "},
                            {"nasabah_id", "N1"},
                            {"baki_debet", "0"},
                            {"plafond", "0"},
                            {"jml_pinjaman", "0"},
                            {"tgl_realisasi", "2024-01-10"},
                            {"tgl_jatuh_tempo", "2027-01-10"},
                            {"tanggal_kondisi", ""},
                            {"tgl_trans_lunas", "2025-12-20"},
                            {"tgl_trans", "2025-11-02"},
                            {"slik_kode_valuta", "usd "},
                            {"kolektibilitas", "2"},
                            {"tunggakan_pokok", "500"},
                            {"lama_tunggakan", "12.7"}});
  // Builds F01 from a fresh copy of the base with the given columns replaced. Overrides go
  // straight to Bytes, so a nullptr is not turned into NULL here as Row does.
  auto f01 = [&](std::initializer_list<std::pair<const char*, const char*>> kv, F01Inputs in) {
    SlikRow r = base;
    for (const auto& [k, v] : kv) r[k] = DbValue::Bytes(v);
    return BuildF01(r, in, Period());
  };
  // The fields are set by position. The cases below show the third reported as realisasi (55
  // becomes "55.00") and the fourth used as the source of funds code, so reordering the struct
  // would silently change their meaning.
  F01Inputs aktif{"Aktif", false, 0, ""};
  // The settled status alone does not close an account: with a balance of 100 the condition stays
  // "00" without a date. With a zero balance it is "02", dated by tgl_trans_lunas. A date of
  // 1970-01-01 counts as missing, and when both dates are such, the period end 2025-12-31 is used.
  F01Inputs lunas{"Lunas", false, 0, ""};
  // This status overrides the row: collectibility becomes 5 although the row says 2, the arrears
  // of 500 and their 12 days become zero, and the condition date comes from tgl_trans.
  F01Inputs debius{"DEBIUS", false, 0, ""};

  // An account due on the period end itself already counts as matured: its whole balance of 900
  // becomes principal arrears although none were recorded, and 12.7 days are reported as 12.
  // Without arrears the recorded days are dropped to 0. When no ceiling is known, plafon takes the
  // balance of 250 but plafon_awal stays at zero.
  struct Case {
    const char* name;
    RowValues v;
    std::vector<std::pair<const char*, const char*>> want;
  } cases[] = {
      {"lunas with a balance", f01({{"baki_debet", "100"}}, lunas),
       {{"kode_kondisi", "00"}, {"tanggal_kondisi", ""}, {"operasi_data", "U"}}},
      {"lunas paid", f01({}, lunas), {{"kode_kondisi", "02"}, {"tanggal_kondisi", "2025-12-20"}}},
      {"lunas 1970", f01({{"tanggal_kondisi", "1970-01-01"}, {"tgl_trans_lunas", "1970-01-01"}}, lunas),
       {{"kode_kondisi", "02"}, {"tanggal_kondisi", "2025-12-31"}}},
      {"debius", f01({{"baki_debet", "700"}}, debius),
       {{"kode_kondisi", "03"}, {"kode_kolektibilitas", "5"}, {"tunggakan_pokok", "0.00"},
        {"jumlah_hari_tunggakan", "0"}, {"frekuensi_restrukturisasi", "0"},
        {"kode_sebab_macet", "99"}, {"tanggal_kondisi", "2025-11-02"}}},
      {"hapus tagih", f01({{"baki_debet", "700"}}, {"HAPUSTAGIH", false, 0, ""}),
       {{"kode_kondisi", "04"}, {"kode_kolektibilitas", "5"}}},
      {"matured", f01({{"baki_debet", "900"}, {"tgl_jatuh_tempo", "2025-12-31"}, {"tunggakan_pokok", "0"}}, aktif),
       {{"tunggakan_pokok", "900.00"}, {"jumlah_hari_tunggakan", "12"}, {"kode_kondisi", "00"}}},
      {"no arrears", f01({{"baki_debet", "900"}, {"tunggakan_pokok", "0"}}, aktif),
       {{"jumlah_hari_tunggakan", "0"}, {"kode_sebab_macet", ""}}},
      {"ceilings", f01({{"baki_debet", "250"}}, aktif),
       {{"plafon", "250.00"}, {"plafon_awal", "0.00"}, {"kode_valuta", "USD"},
        {"nilai_dalam_mata_uang_asal", "250.00"}}},
      {"source of funds", f01({{"sumber_dana", "01"}}, {"Aktif", false, 0, "602001"}),
       {{"sumber_dana", "602001"}}},
      {"no bank code", f01({{"sumber_dana", "0"}}, aktif), {{"sumber_dana", "000000"}}},
      {"purpose 3", f01({{"slik_kode_jenis_penggunaan", "3"}, {"nilai_proyek", "10"}}, aktif),
       {{"nilai_proyek", "0.00"}}},
      {"purpose 1", f01({{"slik_kode_jenis_penggunaan", "1"}, {"plafond", "80"}}, aktif),
       {{"nilai_proyek", "80.00"}}},
      {"disbursed this month", f01({{"tgl_realisasi", "2025-12-03"}, {"plafond", "80"}, {"baki_debet", "80"}}, aktif),
       {{"realisasi", "80.00"}, {"operasi_data", "C"}}},
      {"cached disbursement", f01({{"plafond", "80"}}, {"Aktif", false, 55, ""}),
       {{"realisasi", "55.00"}}},
      {"restructured", f01({{"reschedulling", "y"}}, aktif), {{"frekuensi_restrukturisasi", "1"}}},
      {"identity", f01({{"no_spk", "SPK/01#"}, {"slik_kode_gabung", "EC01"}}, aktif),
       {{"no_rekening", "001234"}, {"no_rekening_cbs", "001-234"}, {"no_akad_awal", "SPK/01"},
        {"no_akad_akhir", "SPK/01"}, {"kode_gabung", "EC01"}, {"kode_sifat_kredit", "9"},
        {"kode_jenis_kredit", "01"}, {"jenis_suku_bunga", "1"}}},
  };
  // The project value depends on the purpose code: purpose 3 reports zero even when 10 is given,
  // and purpose 1 takes the ceiling of 80. The failure message names the case and the column,
  // since the rows were all built beforehand in the table.
  for (const Case& c : cases)
    for (const auto& [col, want] : c.want)
      EXPECT_EQ(Col(Segment::kF01, c.v, col), want) << c.name << " " << col;
}

TEST(SlikBuilders, OtherFacilityF06Rules) {
  // The arrears come out as 40.00, not as the 50 that principal and interest would add up to. The
  // ceiling is zero, so plafon takes jml_pinjaman, 300.
  const SlikRow base = Row({{"no_rekening", "9"},
                            {"baki_debet", "0"},
                            {"plafond", "0"},
                            {"jml_pinjaman", "300"},
                            {"tunggakan_pokok", "10"},
                            {"tunggakan_bunga", "40"},
                            {"lama_tunggakan", "3"},
                            {"kolektibilitas", "DP"},
                            {"tgl_trans_lunas", "2025-12-09 00:00:00"}});
  auto f06 = [&](const char* balance, const char* status) {
    SlikRow r = base;
    r["baki_debet"] = DbValue::Bytes(balance);
    return BuildF06(r, status, false, Period());
  };
  // F06 parts from F01 in places: HAPUSTAGIH changes neither condition nor collectibility here,
  // while F01 reports "04" and "5", and the settlement date keeps its time part. DEBIUS finds no
  // transaction date in this row and is dated with the period end.
  struct Case {
    RowValues v;
    const char *kondisi, *tgl, *kolek, *tunggakan;
  } cases[] = {{f06("0", "Lunas"), "02", "2025-12-09 00:00:00", "1", "40.00"},
               {f06("100", "Lunas"), "00", "", "1", "40.00"},
               {f06("100", "DEBIUS"), "03", "2025-12-31", "5", "0.00"},
               {f06("100", "HAPUSTAGIH"), "00", "", "1", "40.00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Col(Segment::kF06, c.v, "kode_kondisi"), c.kondisi);
    EXPECT_EQ(Col(Segment::kF06, c.v, "tanggal_kondisi"), c.tgl);
    EXPECT_EQ(Col(Segment::kF06, c.v, "kode_kolektibilitas"), c.kolek);
    EXPECT_EQ(Col(Segment::kF06, c.v, "tunggakan"), c.tunggakan);
    EXPECT_EQ(Col(Segment::kF06, c.v, "kode_jenis_fasilitas"), "900");
    EXPECT_EQ(Col(Segment::kF06, c.v, "plafon"), "300.00");
  }
}

TEST(SlikBuilders, CollateralA01Rules) {
  const SlikRow row = Row({{"no_rekening", "001-77"},
                           {"nasabah_id", "N7"},
                           {"tgl_realisasi", "2023-04-05"},
                           {"alamat", "abc"},
                           {"nama_nasabah", "Siti"},
                           {"kode_kantor", "00123"}});
  // The braces leave every collateral field empty, so the first result consists of fallbacks: the
  // disbursement date, the customer's name and the balance as value. The register code is made up
  // too: "AG", the cleaned account "00177" and the number 2 give "AG001772".
  CollateralItem c{};
  A01Inputs in{"Aktif", "F01", 1000000, 2, false};
  auto a = BuildA01(row, c, in, Period());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->register_code, "AG001772");
  const RowValues& v = a->values;
  EXPECT_EQ(Col(Segment::kA01, v, "kode_status_agunan"), "1");
  EXPECT_EQ(Col(Segment::kA01, v, "tanggal_pengikatan"), "2023-04-05");
  EXPECT_EQ(Col(Segment::kA01, v, "nama_pemilik_agunan"), "Siti");
  EXPECT_EQ(Col(Segment::kA01, v, "bukti_kepemilikan"), "SURAT PERNYATAAN");
  EXPECT_EQ(Col(Segment::kA01, v, "alamat_agunan"), "KANTOR CABANG");
  EXPECT_EQ(Col(Segment::kA01, v, "kode_kab"), "0100");
  EXPECT_EQ(Col(Segment::kA01, v, "nilai_agunan_menurut_ljk"), "1000000.00");
  EXPECT_EQ(Col(Segment::kA01, v, "kode_kantor_cabang"), "001");
  EXPECT_EQ(Col(Segment::kA01, v, "kode_jenis_pengikatan"), "06");
  EXPECT_EQ(Col(Segment::kA01, v, "kode_jenis_agunan"), "AN0299");
  EXPECT_EQ(Col(Segment::kA01, v, "operasi_data"), "U");

  c[kSlikAgunanId] = std::string(35, 'K');
  c[kSlikStatusAgunan] = "l";
  // With status "l" an account that is still active yields no row. The same collateral on a LUNAS
  // account does yield one, with operation "D", as checked further down.
  EXPECT_FALSE(BuildA01(row, c, in, Period()));
  A01Inputs paid = in;
  paid.status = "LUNAS";
  c[kSlikTglPengikatan] = "0000-00-00";
  c[kTglRegister] = "2020-01-02 00:00:00";
  c[kSlikNilaiAgunanIndependen] = "5000";
  // An appraiser named "N/A" voids the independent valuation as a whole: the amount of 5000 is
  // reported as 0.00, and name and date stay empty.
  c[kSlikNamaPenilaiIndependen] = "N/A";
  c[kSlikTglPengikatan] = "2024-03-05 00:00:00";
  c[kAlamatAgunan] = "-";
  c[kSlikAlamatAgunan] = "Jl";
  auto b = BuildA01(row, c, paid, Period());
  ASSERT_TRUE(b);
  // A register code that is supplied is used in place of the made-up one, cut from 35 to 30
  // characters.
  EXPECT_EQ(b->register_code, std::string(30, 'K'));
  EXPECT_EQ(Col(Segment::kA01, b->values, "kode_status_agunan"), "l");
  EXPECT_EQ(Col(Segment::kA01, b->values, "tanggal_pengikatan"), "2024-03-05");
  EXPECT_EQ(Col(Segment::kA01, b->values, "nilai_agunan_penilai_independen"), "0.00");
  EXPECT_EQ(Col(Segment::kA01, b->values, "nama_penilai_independen"), "");
  EXPECT_EQ(Col(Segment::kA01, b->values, "tanggal_penilaian_independen"), "");
  EXPECT_EQ(Col(Segment::kA01, b->values, "alamat_agunan"), "KANTOR CABANG");
  EXPECT_EQ(Col(Segment::kA01, b->values, "operasi_data"), "D");

  // With a zero binding date the disbursement date 2023-04-05 is used again, even though the
  // collateral still carries its register date of 2020-01-02.
  c[kSlikTglPengikatan] = "0000-00-00";
  // The status is still "Aktif", so the zero balance alone has to turn the operation into "D".
  in.balance = 0;
  c[kSlikStatusAgunan] = "1";
  auto z = BuildA01(row, c, in, Period());
  ASSERT_TRUE(z);
  EXPECT_EQ(Col(Segment::kA01, z->values, "tanggal_pengikatan"), "2023-04-05");
  EXPECT_EQ(Col(Segment::kA01, z->values, "operasi_data"), "D");
}

TEST(SlikState, NamesDuplicatesAndClearingWithoutADatabase) {
  FunctionSlik fs(nullptr, "bpr_db", nullptr);
  // An empty name must leave the one from the constructor in place. The reporting database follows
  // the current name, with "_pelaporan" appended.
  fs.SetDBName("");
  EXPECT_EQ(fs.DbUtama(), "bpr_db");
  fs.SetDBName("bank_x");
  EXPECT_EQ(fs.DbUtama(), "bank_x");
  EXPECT_EQ(fs.DbPelaporan(), "bank_x_pelaporan");

  const Context ctx;
  // Both spellings reduce to one account key once blanks and the dash are gone and case is
  // ignored. F01 therefore drops the second row, while F06 buffers both.
  SlikRow a = Row({{"no_rekening", "ab-1"}, {"baki_debet", "5"}});
  SlikRow b = Row({{"no_rekening", " AB1 "}, {"baki_debet", "5"}});
  for (const SlikRow* r : {&a, &b}) {
    fs.InsertDataF01(ctx, *r, "Aktif", "x.p_", false, 5, "", Period());
    fs.InsertDataF06(ctx, *r, "Aktif", "x.p_", false, 5, "", Period());
  }
  EXPECT_EQ(fs.Buffered(Segment::kF01), 1u);  // one account in two spellings
  EXPECT_EQ(fs.Buffered(Segment::kF06), 2u);  // F06 has no duplicate check
  // The id cleans down to nothing, so no debtor row is built and the buffer stays empty.
  fs.InsertDataD01(ctx, Row({{"nasabah_id", " - "}}), "x.p_", false, 5, Period());
  EXPECT_EQ(fs.Buffered(Segment::kD01), 0u);
  // Without a run's writers nothing is stored, and FlushAll says so.
  try {
    // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
    fs.FlushAll(ctx, "");
    FAIL() << "no error";
  } catch (const Error& e) {
    // The message lists F01 and F06 together, so a failure in the first segment must not stop the
    // flush from trying the next. D01 has nothing buffered and is not mentioned.
    EXPECT_EQ(std::string(e.what()),
              "kendala flush batch SLIK: F01: penulis segmen belum dibuka; F06: penulis segmen "
              "belum dibuka");
  }
  fs.ClearCaches();
  EXPECT_EQ(fs.Buffered(Segment::kF01), 0u);
  EXPECT_EQ(fs.Buffered(Segment::kF06), 0u);
  // The seen set went with the clearing.
  fs.InsertDataF01(ctx, a, "Aktif", "x.p_", false, 5, "", Period());
  EXPECT_EQ(fs.Buffered(Segment::kF01), 1u);
  // With no cache loaded the lookups still answer: the transaction code defaults to "01" and no
  // owner is found.
  EXPECT_EQ(fs.getLatestKodeTrans("1", "", "AG1", ""), "01");
  EXPECT_FALSE(fs.HasPemilik(ctx, "1", "1"));
}

}  // namespace
}  // namespace rovalt::slik::pipeline
