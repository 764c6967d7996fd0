/*
 * Holds what the CRS operations start from: the pool set, the helper services and the core
 * database's name. Operations fetch the main pool through dbMain or RequireMain when they run.
 * SetDBName can replace the name while requests run, so mu_ guards it.
 */
#include "modules/crs/crs_service.h"

#include "pkg/utils/strings.h"

namespace rovalt::crs {

CrsService::CrsService(db::DBPool* pool, service::SysParamService* sysparam,
                       service::ParameterService* parameters, utils::DbColumnHelper* columns,
                       std::string main_name)
    : pool_(pool),
      sysparam_(sysparam),
      parameters_(parameters),
      columns_(columns),
      main_name_(std::move(main_name)) {}

void CrsService::SetDBName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  main_name_ = name;
}

// The copy is made while the lock is held, so a caller keeps one consistent name.
std::string CrsService::DbMainName() const {
  std::lock_guard<std::mutex> lock(mu_);
  return main_name_;
}

db::PoolPtr CrsService::dbMain() const { return pool_ ? pool_->GetMain() : nullptr; }

db::PoolPtr CrsService::RequireMain() const {
  db::PoolPtr main = dbMain();
  if (!main) throw Error("koneksi database tidak tersedia");
  return main;
}

std::string CrsService::Setting(const Context& ctx, const std::string& key) {
  return sysparam_ ? sysparam_->GetVal(ctx, key) : std::string();
}

}  // namespace rovalt::crs
