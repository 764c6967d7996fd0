/*
 * Builds the module's parts around the base class's target record and hands a reconnect on to it.
 */
#include "modules/ltbpr/ltbpr_module.h"

#include "modules/ltbpr/ltbpr_raw.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {

// Members are built in declaration order, not list order: handler_ keeps a reference to service_,
// and narrative_ and archive_ take settings_, so those two must stay declared ahead of them.
LtbprModule::LtbprModule(Manager& cfg, db::DBPool& pool, SettingFn settings,
                         lapbulsync::Service* lapbul, tks::TksService* tks,
                         WriterNameFn writer_name)
    : service::ReportModule(cfg, pool),
      settings_(std::move(settings)),
      service_(target_, lapbul, tks),
      handler_(service_, std::move(writer_name)),
      narrative_(target_, settings_),
      archive_(target_, settings_),
      excel_(target_),
      raw_(target_, RawRules()) {}

void LtbprModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  Retarget(main, main_name);
}

}  // namespace rovalt::ltbpr
