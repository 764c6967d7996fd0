// The pure rules of the CRS calculations and inputs, by tables of cases.

#include <gtest/gtest.h>

#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_codes.h"
#include "modules/crs/crs_service.h"

namespace rovalt::crs {
namespace {

// The lists are transcribed data: their sizes show a slip, the cases what a value must be.
TEST(CrsCodes, ListsAndTheirEntries) {
  // Adding or removing a code changes its list's size, so the number here must change with it.
  const std::pair<CodeList, size_t> sizes[] = {
      {CodeList::kCountry, 249},       {CodeList::kCurrency, 181},     {CodeList::kDataKind, 3},
      {CodeList::kInstitutionKind, 4}, {CodeList::kAccountStatus, 3},  {CodeList::kHolderKind, 2},
      {CodeList::kHolderSelfCert, 3},  {CodeList::kPersonSelfCert, 3}, {CodeList::kDueDiligence, 3},
      {CodeList::kAccountType, 4},     {CodeList::kAcctHolderType, 3}, {CodeList::kPersonRole, 13},
  };
  for (const auto& [list, n] : sizes) EXPECT_EQ(CodeCount(list), n) << static_cast<int>(list);
  // Codes match exactly, with no folding of case and no trimming to length: "my" and "MYS" both
  // fail although "MY" is listed. An empty value is no code either.
  const struct {
    CodeList list;
    const char* value;
    bool ok;
  } cases[] = {
      {CodeList::kCountry, "ID", true},          {CodeList::kCountry, "MY", true},
      {CodeList::kCountry, "SG", true},          {CodeList::kCountry, "AD", true},
      {CodeList::kCountry, "ZW", true},          {CodeList::kCountry, "MYS", false},
      {CodeList::kCountry, "my", false},         {CodeList::kCountry, "S1", false},
      {CodeList::kCountry, "XX", false},         {CodeList::kCountry, "", false},
      {CodeList::kCountry, "IDN", false},        {CodeList::kCurrency, "IDR", true},
      {CodeList::kCurrency, "USD", true},        {CodeList::kCurrency, "rp", false},
      {CodeList::kCurrency, "RP", false},        {CodeList::kCurrency, "ID", false},
      {CodeList::kHolderKind, "INDIVIDUAL", true}, {CodeList::kHolderKind, "orang", false},
      {CodeList::kAccountStatus, "03", true},    {CodeList::kAccountStatus, "9", false},
      {CodeList::kPersonRole, "CRS813", true},   {CodeList::kPersonRole, "CRS814", false},
      {CodeList::kDataKind, "DJP3", true},       {CodeList::kInstitutionKind, "XX", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCode(c.list, c.value), c.ok) << c.value;
  // Caught by hand because EXPECT_THROW cannot compare the message, which names the field, the
  // account and the refused value in that order.
  try {
    RequireCode(CodeList::kCountry, "ResCountryCode", "0012345678", "MYS");
    ADD_FAILURE() << "MYS passed";
  } catch (const InvalidInput& e) {
    EXPECT_STREQ(e.what(), "ResCountryCode tidak valid pada rekening 0012345678: MYS");
  }
}

// The result stays text, so the leading zero of a tax number survives; input without digits gives
// an empty string.
TEST(CrsRules, CleanDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"  01.234.567.8-901.234 ", "012345678901234"}, {"abc", ""}, {"", ""}, {" 12 - 34 ", "1234"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(cleanDigits(in), want) << in;
}

// Each row leaves a single signal to decide. Kinds "1" and "2" settle it alone; with "0" the
// business number counts unless it is "0" or "-", then a debtor group from 9100 to 9699 (tested at
// both edges, punctuation ignored), then the name. The legal form must be a whole word at the
// start, in either case: "  cv sejahtera" passes, while "PTX ABADI", "BANKIR" and a bare "YAYASAN"
// do not.
TEST(CrsRules, Entity) {
  struct Case {
    const char *jenis, *badan, *gol, *nama;
    bool want;
  };
  const Case cases[] = {
      {"1", "", "", "BUDI", true},          {"2", "", "", "BUDI", true},
      {"0", "9120000000001", "", "BUDI", true}, {"0", "0", "", "BUDI", false},
      {"0", "-", "", "BUDI", false},        {"0", "", "91-00", "BUDI", true},
      {"0", "", "9699", "BUDI", true},      {"0", "", "9700", "BUDI", false},
      {"0", "", "9099", "BUDI", false},     {"0", "", "", "PT. MAJU", true},
      {"0", "", "", "  cv sejahtera", true}, {"0", "", "", "PTX ABADI", false},
      {"0", "", "", "KOPERASI TANI", true}, {"0", "", "", "BANKIR", false},
      {"0", "", "", "YAYASAN", false},
  };
  for (const Case& c : cases) {
    RawSimpananRow r;
    r.jenis_debitur = c.jenis;
    r.no_id_badan_usaha = c.badan;
    r.gol_debitur = c.gol;
    r.nama_nasabah = c.nama;
    EXPECT_EQ(isEntitasNasabah(r), c.want) << c.jenis << "|" << c.badan << "|" << c.gol << "|" << c.nama;
  }
}

// A tax number of 16 digits wins over the NIK. One of 15 digits gives way to the NIK, even a short
// one, and is used only when the NIK is empty. With neither, the result is sixteen zeros, a value
// npwpUsable refuses.
TEST(CrsRules, HolderIdentity) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"0123.4567.8901.2345", "3301", "0123456789012345"},
      {"01.234.567.8-901.234", "3301-0203", "33010203"},
      {"", "", "0000000000000000"},
      {"01.234.567.8-901.234", "", "012345678901234"},
  };
  for (const auto& [npwp, nik, want] : cases) EXPECT_EQ(resolveIDPemegangRek(npwp, nik), want);
}

// Only "WNA", in either case, looks at the customer's tax domicile, and it falls back to "ID" when
// none is recorded. A two-letter code such as "MY" passes through unchanged.
TEST(CrsRules, Nationality) {
  CrsNasabahExt sg;
  sg.negara_domisili_pajak = "SG";
  const CrsNasabahExt none;
  const std::tuple<const char*, const CrsNasabahExt*, const char*> cases[] = {
      {"WNI", &none, "ID"},  {"ID", &none, "ID"},     {"IDN", &none, "ID"},
      {"indonesia", &none, "ID"}, {"MY", &none, "MY"}, {"wna", &sg, "SG"},
      {"WNA", &none, "ID"},  {"", &none, "ID"},
  };
  for (const auto& [in, ext, want] : cases) EXPECT_EQ(resolveKewarganegaraan(in, *ext), want) << in;
}

// The identity is the year, the 16-digit holder number and a counter padded to seven digits, 27
// characters in all.
TEST(CrsRules, Identities) {
  EXPECT_EQ(formatIdentitas("2025", "0123456789012345", 42), "202501234567890123450000042");
  // The counter is read back from the last seven characters: "x0000041" gives 41. Entries that are
  // too short or do not end in digits are passed over instead of failing the search.
  EXPECT_EQ(maxIdentitasNumber({"x0000041", "y0000007", "short", "zzzzzzzzABCDEFG"}), 41);
  EXPECT_EQ(maxIdentitasNumber({}), 0);
  EXPECT_FALSE(npwpUsable("0000000000000000"));
  EXPECT_FALSE(npwpUsable("012345678901234"));
  EXPECT_TRUE(npwpUsable("0123456789012345"));
}

// Sen are hundredths held as integers, with halves rounded away from zero: "12.345" is 1234.5 sen
// and becomes 1235. Empty or unreadable text counts as 0 and does not throw.
TEST(CrsRules, Amounts) {
  const std::pair<const char*, int64_t> sen[] = {
      {"12.345", 1235}, {"-12.345", -1235}, {"0.4", 40}, {"100", 10000}, {"", 0}, {"x", 0},
      {"99999999999999.995", 10000000000000000LL}};
  for (const auto& [in, want] : sen) EXPECT_EQ(parseSen(in), want) << in;
  // The result is still in sen, as a multiple of 100: 250 sen becomes 300, that is 3 rupiah, and
  // 149 becomes 100.
  const std::pair<int64_t, int64_t> rupiah[] = {{40, 0}, {250, 300}, {-250, -300}, {149, 100}};
  for (const auto& [in, want] : rupiah) EXPECT_EQ(roundSenToRupiah(in), want) << in;
  EXPECT_EQ(formatSen(-1230), "-12.30");
  EXPECT_EQ(formatSen(5), "0.05");
}

// Spaces around the year are trimmed and an empty year means the default one; anything else must
// be exactly four digits.
TEST(CrsRules, YearAndSequence) {
  EXPECT_EQ(CheckTahun(" 2025 "), "2025");
  EXPECT_EQ(CheckTahun(""), defaultTahun());
  for (const char* bad : {"2025x", "25", "20255"}) {
    try {
      CheckTahun(bad);
      ADD_FAILURE() << bad;
    } catch (const InvalidInput& e) {
      EXPECT_EQ(std::string(e.what()), std::string("tahun tidak valid: ") + bad);
    }
  }
  // JSON may give the year as a number. A missing key means the default year, but a value of
  // another type is refused and not defaulted.
  EXPECT_EQ(TahunOfJson(json::Json::parse(R"({"tahun":2025})"), "tahun"), "2025");
  EXPECT_EQ(TahunOfJson(json::Json::parse(R"({})"), "tahun"), defaultTahun());
  EXPECT_THROW(TahunOfJson(json::Json::parse(R"({"tahun":true})"), "tahun"), InvalidInput);
  // A sequence is one or two digits, padded to two; empty means the first, "01".
  const std::pair<const char*, const char*> urutan[] = {{"", "01"}, {"1", "01"}, {" 12 ", "12"}};
  for (const auto& [in, want] : urutan) EXPECT_EQ(CheckUrutan(in), want);
  for (const char* bad : {"123", "a", "1a"}) EXPECT_THROW(CheckUrutan(bad), InvalidInput) << bad;
}

// Included rows come first, then the larger customer total, then the CIF, then the larger balance.
// C goes last despite its total of 9 because it is excluded. B and D tie at 3, and B1 still
// precedes D3: comparing the CIF before the balance keeps a customer's rows together.
TEST(CrsRules, ReviewOrder) {
  auto item = [](const char* cif, double saldo, double total, bool inc) {
    CrsDomestikItem it;
    it.nomor_cif = cif;
    it.saldo_atau_nilai = saldo;
    it.total_saldo_cif = total;
    it.is_included = inc;
    return it;
  };
  std::vector<CrsDomestikItem> v = {item("B", 1, 3, true),  item("A", 1, 5, true),
                                    item("C", 9, 9, false), item("A", 4, 5, true),
                                    item("D", 3, 3, true),  item("B", 2, 3, true)};
  sortDomestik(v);
  std::string got;
  for (const auto& it : v) got += it.nomor_cif + std::to_string(static_cast<int>(it.saldo_atau_nilai)) + " ";
  EXPECT_EQ(got, "A4 A1 B2 B1 D3 C9 ");
}

// The order of the keys is part of the result, so they are read by iterating, and index 31 is the
// 32nd key.
TEST(CrsRules, RecordKeysInOrder) {
  CrsDomestikItem it;
  const json::OrderedJson j = ToJson(it);
  std::vector<std::string> keys;
  for (auto e = j.begin(); e != j.end(); ++e) keys.push_back(e.key());
  ASSERT_EQ(keys.size(), 34u);  // 33 columns and the customer's total; no persons when empty
  EXPECT_EQ(keys.front(), "id");
  EXPECT_EQ(keys[31], "alamat_korespondensi_pemegang_rek");
  EXPECT_EQ(keys.back(), "total_saldo_cif");
  // A value of the wrong type is reported by the return value: text in threshold_op gives false,
  // the number 0 gives true.
  CrsConfig c;
  EXPECT_FALSE(FromJson(json::Json::parse(R"({"threshold_op":"x"})"), c));
  EXPECT_TRUE(FromJson(json::Json::parse(R"({"threshold_op":0,"npwp_lk_pelapor":"1"})"), c));
}

}  // namespace
}  // namespace rovalt::crs
