/*
 * Checks how loosely written table names and column names are turned into registry entries and
 * column categories. A raw name is first normalized, which strips the qualifier, quotes and report
 * prefix; resolving then accepts normalized names as well as form and segment codes and yields a
 * pointer into a registry, or null. Classifying a column takes a table name in the same loose
 * forms, and falls back on the column's name when the table or column has no declaration. The
 * tests are tables of input and expected result, so a new rule is best added as a row next to the
 * one it resembles.
 */
#include <gtest/gtest.h>

#include <string>

#include "pkg/tablemap/table_map.h"

namespace rovalt::tablemap {
namespace {

// Shared by two tests: expected is the normalized key in the first and the resolved table name in
// the second.
struct NameCase {
  const char* input;
  const char* expected;
};

TEST(NormalizeTableKey, DropsQualifierQuotesAndOneReportPrefix) {
  // The prefix is recognised by its shape. "ABCDEF_x" is cut to "x" although its first six
  // characters are letters, while "20240115_x" stays whole because an eight-digit date with
  // nothing more does not count as a prefix. The result is in lower case throughout.
  const NameCase cases[] = {
      {"`rovalt_pelaporan`.`202401_0_lbi_2018_06`", "lbi_2018_06"},
      {"  'LBI_2018_11'  ", "lbi_2018_11"},
      {"\"db\".\"slik_a01\"", "slik_a01"},
      {"lbi_2018_06", "lbi_2018_06"},
      {"202401_lbi_2018_06", "lbi_2018_06"},
      // Correction reports carry their kind digit; they resolve like the routine report.
      {"202401_1_lbi_2018_06", "lbi_2018_06"},
      {"202401_12_lbi_2018_06", "lbi_2018_06"},
      {"ABCDEF_x", "x"},
      // Template names whose seventh character is "_" are never cut.
      {"obx_cr_006", "obx_cr_006"},
      {"OBX_LQ_005", "obx_lq_005"},
      {"202401_0_obx_cr_006", "obx_cr_006"},
      {"20240115_0_obx_cr_006", "obx_cr_006"},
      {"20240101_20240131_LUNAS_slik_a01", "slik_a01"},
      {"202401_202403_lunas_slik_d01", "slik_d01"},
      // A prefix that would leave nothing, or no prefix at all, keeps the name.
      {"202401_", "202401_"},
      {"202401_0_", "202401_0_"},
      {"20240115_x", "20240115_x"},
      {"form0600", "form0600"},
      {"", ""},
      {"``", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(NormalizeTableKey(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(ResolveTableDef, FindsTablesByNameFormCodeAndSegmentCode) {
  // expected "" means: resolves to nothing.
  const NameCase cases[] = {
      {"Form0600", "lbi_2018_06"},
      {"form06", "lbi_2018_06"},
      {"0600", "lbi_2018_06"},
      {"06", "lbi_2018_06"},
      {"0600xyz", "lbi_2018_06"},
      {"6", ""},
      {"060", ""},
      {"01", ""},
      {"0100", "lbi_2018_01"},
      {"0101", "lbi_2018_01_1"},
      {"06010", "lbi_2018_06_1"},
      {"FORM1401", "lbi_2018_14_1"},
      {"14", "lbi_2018_14"},
      {"1000", "lbi_2018_10"},
      {"10", ""},
      {"form", ""},
      {"lbi_2018_00_3", "lbi_2018_00_3"},
      {"lbi_2018_00_14", ""},
      {"`rovalt_pelaporan`.`202401_0_lbi_2018_06`", "lbi_2018_06"},
      {"202401_1_lbi_2018_06", "lbi_2018_06"},
      {"a01", "slik_a01"},
      {"slik_a01", "slik_a01"},
      {"SLIK_F02", "slik_f02"},
      {"202403_0_slik_f01", "slik_f01"},
      {"20240101_20240131_LUNAS_slik_a01", "slik_a01"},
      {"dn", "scv_nasabah"},
      {"DN", "scv_nasabah"},
      {"scv_nasabah", "scv_nasabah"},
      {"202401_0_scv_simpanan_joint", "scv_simpanan_joint"},
      {"cr006-a", "obx_cr_006"},
      {"202401_0_obx_cr_006", "obx_cr_006"},
      {"obx_cr_006", "obx_cr_006"},
      {"20240115_0_obx_op_003", "obx_op_003"},
      {"ltbpr_A0301", "ltbpr_A0301"},
      {"202312_0_ltbpr_e1100", "ltbpr_E1100"},
      {"ltbpr_A0305", ""},
      {"kredit_history", ""},
      {"", ""},
  };
  for (const NameCase& c : cases) {
    const TableDef* def = ResolveTableDef(c.input);
    // A null result is mapped to an empty string before the comparison, so the unresolved rows do
    // not dereference it.
    EXPECT_EQ(def ? def->Table : "", c.expected) << "input: " << c.input;
  }
  // Compares addresses: the caller gets the registry's own entry, whichever spelling was used to
  // find it.
  EXPECT_EQ(ResolveTableDef("dn"), &ScvTableRegistry().at("DN"));
  EXPECT_EQ(ResolveTableDef("cr006-a"), &OboxTableRegistry().at("CR006-A"));
  EXPECT_EQ(ResolveTableDef("F02"), &SlikTableRegistry().at("F02"));
}

// One column of one table with its category; the table may be written in any form that resolving
// accepts, such as "DSJ" or a prefixed name.
struct ColumnCase {
  const char* table;
  const char* column;
  ColumnCategory expected;
};

TEST(ClassifyColumn, DeclaredTypeRefinedByNameThenNameRules) {
  // The same name can land in different categories depending on the declaration.
  // "jumlah_tanggungan" is text in slik_d01, where it is declared a string, but currency in a
  // table that does not resolve. Among the name rules the more specific one has to win:
  // "angsuran_pokok_pertama" is a date although "angsuran_pokok" is currency, and
  // "suku_bunga_cara" is a code although "suku_bunga" is a decimal. Changing the order of the
  // rules shows up in these pairs.
  const ColumnCase cases[] = {
      // Declared type first.
      {"lbi_2018_00", "deviden_nominal", "currency"},       // decimal, no rate word
      {"lbi_2018_00_1", "persentase_kepemilikan", "decimal"},  // decimal2
      {"lbi_2018_16", "persentase_penyertaan", "decimal"},  // decimal with a rate word
      {"lbi_2018_06", "plafond_awal", "currency"},
      {"lbi_2018_06", "suku_bunga", "decimal"},
      {"slik_f01", "suku_bunga", "decimal"},  // decimalkoma
      {"lbi_2018_06", "tanggal_mulai", "date"},
      {"lbi_2018_06", "angsuran_pokok_pertama", "date"},
      {"lbi_2018_00_4", "jumlah_kantor_kas", "currency"},  // number with a currency word
      {"lbi_2018_00_4", "jumlah_atm_sendiri", "currency"},
      {"lbi_2018_06", "jml_hari_tgk_pokok", "currency"},
      {"lbi_2018_00_4", "jml_kary_tetap_s1", "integer"},
      {"slik_k01", "aset", "integer"},
      {"slik_a01", "prosentase_paripasu", "decimal"},  // number with a rate word
      {"scv_simpanan_joint", "persen_kepemilikan", "decimal"},
      {"DSJ", "persen_kepemilikan", "decimal"},
      {"lbi_2018_06", "SANDI_KANTOR", "code"},
      {"lbi_2018_06", "kualitas", "code"},
      {"lbi_2018_06", "status_restrukturisasi", "text"},
      {"ltbpr_A0301", "tgl_akta_pendirian", "date"},  // string with a date name
      {"slik_d01", "jumlah_tanggungan", "text"},      // string: currency words do not count
      {"202401_0_obx_cr_006", "nilai_agunan", "currency"},
      // Tables that do not resolve: name rules alone.
      {"kredit_history", "no_rekening", "code"},
      {"kredit_history", "nominal", "currency"},
      {"kredit_history", "no_nominal_blokir", "currency"},
      {"kredit_history", "nominal_diblokir", "currency"},
      {"kredit_history", "nomor_rekening", "code"},
      {"kredit_history", "kode_jumlah", "currency"},
      {"kredit_history", "sandi_nilai", "text"},
      {"kredit_history", "suku_bunga_cara", "code"},
      {"kredit_history", "suku_bunga", "decimal"},
      {"kredit_history", "rasio_kas", "decimal"},
      {"kredit_history", " TGL_LAHIR ", "date"},
      {"kredit_history", "akhir_tanggal", "date"},
      {"kredit_history", "date", "date"},
      {"kredit_history", "angsuran_pokok_pertama", "date"},
      {"kredit_history", "angsuran_pokok", "currency"},
      {"kredit_history", "jumlah_tanggungan", "currency"},
      {"kredit_history", "frekuensi_bayar", "integer"},
      {"kredit_history", "tahun_buku", "integer"},
      {"kredit_history", "id", "code"},
      {"kredit_history", "keterangan", "text"},
      {"kredit_history", "jumlah_hari_tunggakan", "currency"},
      {"lbi_2018_06", "kolom_tambahan", "text"},  // not in the definition
      {"obx_cr_006", "persen_suku_bunga", "decimal"},
  };
  for (const ColumnCase& c : cases) {
    EXPECT_EQ(ClassifyColumn(c.table, c.column), c.expected) << c.table << "." << c.column;
  }
}

}  // namespace
}  // namespace rovalt::tablemap
