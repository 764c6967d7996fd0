#include "modules/common/sysparam_service.h"

#include <mutex>

#include "modules/common/settings_table.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

constexpr unsigned kErrBadField = 1054;  // ER_BAD_FIELD_ERROR: this bank's column is missing

}  // namespace

std::string SysParamService::GetVal(const Context& ctx, std::string_view key) {
  const std::string_view k = utils::TrimSpace(key);
  if (k.empty()) return {};
  uint64_t generation = 0;
  {
    std::shared_lock lock(mu_);
    if (auto it = cache_.find(k); it != cache_.end()) return it->second;
    generation = generation_;
  }
  const std::string trimmed(k);
  std::optional<std::string> value = Read(ctx, trimmed, generation);
  if (!value) return {};
  std::unique_lock lock(mu_);
  if (generation_ == generation) cache_.insert_or_assign(trimmed, *value);
  return std::move(*value);
}

std::string SysParamService::Get(const std::string& key) { return GetVal(Context(), key); }

void SysParamService::Refresh(std::string_view key) {
  const std::string_view k = utils::TrimSpace(key);
  std::unique_lock lock(mu_);
  if (auto it = cache_.find(k); it != cache_.end()) cache_.erase(it);
}

void SysParamService::ClearCache(const Context&) {
  Cache old;
  {
    std::unique_lock lock(mu_);
    old.swap(cache_);
    ++generation_;
  }
}

std::string SysParamService::ActualDbSys(const Context& ctx) {
  return SettingsSchema(ctx, *cfg_.GetConfig(), pool_.GetSys());
}

std::optional<std::string> SysParamService::Read(const Context& ctx, const std::string& key,
                                                 uint64_t generation) {
  if (ctx.Done()) return std::nullopt;
  db::PoolPtr sys = pool_.GetSys();
  if (!sys) return std::nullopt;
  const std::string schema = SettingsSchema(ctx, *cfg_.GetConfig(), sys);
  std::string column;
  db::ResultSet rs;
  try {
    if (ctx.Done()) return std::nullopt;
    column = BankValueColumn(*sys, schema);
    if (ctx.Done()) return std::nullopt;
    rs = sys->Query("SELECT keyvalue, " + db::QuoteIdent(column) + " FROM " +
                        QualifiedSettingsTable(schema) + " WHERE keyname = ? LIMIT 1",
                    {key});
  } catch (const db::DbError& e) {
    if (e.code() == kErrBadField && column != kPlainValueColumn) {
      WarnMissingColumn(schema, column, generation);
    }
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (rs.rows.empty()) return std::nullopt;
  const db::Row& row = rs.rows[0];
  if (row.size() > 1 && row[1] && !utils::TrimSpace(*row[1]).empty()) return *row[1];
  return row[0].value_or("");
}

void SysParamService::WarnMissingColumn(const std::string& schema, const std::string& column,
                                        uint64_t generation) {
  if (warned_generation_.exchange(generation) == generation) return;
  ROVALT_LOG(
      "⚠️ [SYSPARAM] Kolom {} (SYS_INDEX_MY_ID) tidak ada di {}.sys_mysysid; semua "
      "parameter terbaca kosong",
      column, schema);
}

}  // namespace rovalt::service
