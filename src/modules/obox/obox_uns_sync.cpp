#include "modules/obox/obox_uns_sync.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "modules/obox/obox_forms.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

// Which rows of a form a reference `r` (the attachment's trimmed `no_referensi`) marks, decided
// by the form's main key: the account forms also take the customer number and the row id, the
// customer forms the identity number and the row id, the period forms the date with or without
// its hyphens, the daily forms the id before the first hyphen of "<id>-<date>". Each
// alternative names the one column it needs, so that a table without it drops that alternative
// rather than failing the whole statement.
struct MatchAlt {
  std::string_view column;
  std::string_view sql;  // over `t` (the form row) and `r`
};
struct MatchRule {
  std::string_view key_col;
  std::vector<MatchAlt> alts;
};

const std::vector<MatchRule>& MatchRules() {
  static const std::vector<MatchRule> rules = {
      {"no_rekening", {{"no_rekening", "t.`no_rekening` = r"},
                       {"no_cif",      "t.`no_cif` = r"},
                       {"id",          "CAST(t.`id` AS CHAR) = r"}}},
      {"no_cif",      {{"no_cif",      "t.`no_cif` = r"},
                       {"no_id",       "t.`no_id` = r"},
                       {"id",          "CAST(t.`id` AS CHAR) = r"}}},
      {"periode_data", {{"id",          "CAST(t.`id` AS CHAR) = r"},
                        {"periode_data", "REPLACE(CAST(t.`periode_data` AS CHAR), '-', '') = "
                                         "REPLACE(r, '-', '')"}}},
      {"id",          {{"id",          "CAST(t.`id` AS CHAR) = SUBSTRING_INDEX(r, '-', 1)"},
                       {"id",          "CAST(t.`id` AS CHAR) = r"}}},
  };
  return rules;
}

const MatchRule* RuleFor(const ObxForm& f) {
  for (const auto& rule : MatchRules())
    if (rule.key_col == f.key_col) return &rule;
  return nullptr;
}

using utils::Lower;

// The forms a code selects: "" and "all" every form, a job or regulator code (any case, with or
// without "-A") its one form, anything else none.
std::vector<const ObxForm*> Selected(const std::string& code) {
  std::string c = Lower(utils::TrimSpace(code));
  if (c.size() > 2 && c.compare(c.size() - 2, 2, "-a") == 0) c.resize(c.size() - 2);
  std::vector<const ObxForm*> out;
  if (c.empty() || c == "all") {
    for (const auto& f : Forms()) out.push_back(&f);
  } else if (const ObxForm* f = FindByCode(c)) {
    out.push_back(f);
  }
  return out;
}

// The statement that sets every flag of one form in one pass: "1" where an attachment of the
// form (recorded with or without "-A") refers to the row, "0" elsewhere. One statement, so a
// reader never sees the form between a reset and the marking, and a failure leaves the flags
// as they were.
std::string FlagStatement(const std::string& work, const std::string& uns,
                          const std::set<std::string>& columns, const MatchRule& rule) {
  std::vector<std::string_view> alts;
  for (const auto& a : rule.alts)
    if (columns.count(std::string(a.column))) alts.push_back(a.sql);
  if (alts.empty()) return "UPDATE " + work + " t SET t.`status_uns` = '0'";
  std::string match;
  for (const auto& a : alts) match += (match.empty() ? "" : " OR ") + std::string(a);
  return "UPDATE " + work + " t SET t.`status_uns` = IF(EXISTS("
         "SELECT 1 FROM (SELECT TRIM(u.`no_referensi`) AS r FROM " + uns +
         " u WHERE u.`form` IN (?, ?) AND TRIM(u.`no_referensi`) <> '') refs WHERE " + match +
         "), '1', '0')";
}

}  // namespace

void SyncStatusUns(const service::ReportTarget& target, const std::string& prefix,
                   const std::string& code) {
  if (!target.pool || target.reporting_name.empty() || prefix.empty()) return;
  if (!IsValidPrefix(prefix)) {
    ROVALT_LOG("⚠️ [OBOX] Sinkronisasi status_uns dilewati: prefix tidak valid {}", prefix);
    return;
  }
  const auto forms = Selected(code);
  if (forms.empty()) return;
  const std::string& rep = target.reporting_name;
  try {
    const std::string uns_name = UnstructuredTable(prefix);
    // One look at the schema: which of the tables exist and what columns each has.
    std::vector<db::Value> args{rep, uns_name};
    for (const ObxForm* f : forms) args.emplace_back(WorkTable(prefix, *f));
    auto rs = target.pool->Query(
        "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? "
        "AND TABLE_NAME IN (" + db::Placeholders(args.size() - 1) + ")",
        args);
    std::map<std::string, std::set<std::string>> columns;
    for (const auto& row : rs.rows)
      if (row[0] && row[1]) columns[*row[0]].insert(Lower(*row[1]));
    // Without the attachments table the flags stay as they are.
    if (!columns.count(uns_name)) return;
    const std::string uns = db::QuoteIdent(rep, uns_name);

    for (const ObxForm* f : forms) {
      const std::string name = WorkTable(prefix, *f);
      auto it = columns.find(name);
      if (it == columns.end()) continue;
      const MatchRule* rule = RuleFor(*f);
      if (!rule) continue;
      const std::string work = db::QuoteIdent(rep, name);
      try {
        if (!it->second.count("status_uns"))
          target.pool->Exec("ALTER TABLE " + work + " ADD COLUMN `status_uns` CHAR(1) DEFAULT '0'");
        target.pool->Exec(FlagStatement(work, uns, it->second, *rule),
                          {std::string(f->form_ojk), std::string(f->form)});
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [OBOX] Sinkronisasi status_uns {} gagal: {}", name, e.what());
      }
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [OBOX] Sinkronisasi status_uns {} gagal: {}", prefix, e.what());
  }
}

}  // namespace rovalt::obox
