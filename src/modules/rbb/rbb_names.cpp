/*
 * Checks report prefixes and kinds and turns them into table names. Both checks share one
 * character test, and the Check functions throw where the IsValid ones answer false. The table
 * builders pass the prefix through its check before joining it to a master name and quoting the
 * result.
 */
#include "modules/rbb/rbb_names.h"

#include "modules/rbb/rbb_catalog.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

bool IsWordChar(char c, bool underscore) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (underscore && c == '_');
}

bool AllOf(std::string_view s, size_t max_len, bool underscore) {
  if (s.empty() || s.size() > max_len) return false;
  for (char c : s)
    if (!IsWordChar(c, underscore)) return false;
  return true;
}

}  // namespace

bool IsValidPrefix(std::string_view prefix) { return AllOf(prefix, 40, true); }

bool IsValidKind(std::string_view kind) { return AllOf(kind, 8, false); }

std::string_view CheckPrefix(std::string_view prefix) {
  if (!IsValidPrefix(prefix)) throw InvalidInput("prefixTable tidak valid: " + std::string(prefix));
  return prefix;
}

std::string_view CheckKind(std::string_view kind) {
  if (!IsValidKind(kind)) throw InvalidInput("jenis pelaporan tidak valid: " + std::string(kind));
  return kind;
}

std::string ReportTableName(std::string_view prefix, std::string_view master) {
  std::string name(CheckPrefix(prefix));
  name += '_';
  name += master;
  return name;
}

std::string FormTable(std::string_view reporting, std::string_view prefix, std::string_view form,
                      std::string_view kode_laporan) {
  // Checked here although ReportTableName checks again, so a bad prefix is reported before an
  // unknown form.
  CheckPrefix(prefix);
  const std::string_view want = utils::TrimSpace(form);
  const FormMeta* meta = nullptr;
  for (const FormMeta& f : FormsFor(kode_laporan)) {
    if (f.code == want || utils::EqualFold(f.table_name, want)) {
      meta = &f;
      break;
    }
  }
  if (!meta) throw InvalidInput("form " + std::string(form) + " tidak dikenal");
  // Uses the catalogue's spelling, not the caller's: "RBB_0310" matches without regard to case,
  // yet the name is built from f.table_name.
  return db::QuoteIdent(reporting, ReportTableName(prefix, meta->table_name));
}

std::string FooterTable(std::string_view reporting, std::string_view prefix) {
  return db::QuoteIdent(reporting, ReportTableName(prefix, "rbb_footer"));
}

}  // namespace rovalt::rbb
