/*
 * Stands between the callers of the settings operations and ParameterRepository: each operation
 * works out the schema through Schema at the time of the call and hands it on with its arguments.
 * The listings differ in their prefixes alone, and the two upserts refuse blank keys before the
 * repository is reached.
 */
#include "modules/common/parameter_service.h"

#include "modules/common/settings_table.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {

// A prefix need not end in "_": "SLIK" takes in keys such as "SLIK_X" and "SLIKX" alike.
const std::vector<std::string> kAllParameterPrefixes = {"OBX_", "SLIK", "LBI_",
                                                        "APP_", "SYS_", "SCV_"};
const std::vector<std::string> kSlikParameterPrefixes = {"SLIK", "APP_", "SYS_"};

std::string ParameterService::Schema(const Context& ctx) const {
  return SettingsSchema(ctx, *cfg_.GetConfig(), pool_.GetSys());
}

std::vector<repository::SettingParameterItem> ParameterService::ListAll(const Context& ctx) {
  return repo_.ListParameters(ctx, Schema(ctx), kAllParameterPrefixes);
}

std::vector<repository::SettingParameterItem> ParameterService::ListSlik(const Context& ctx) {
  return repo_.ListParameters(ctx, Schema(ctx), kSlikParameterPrefixes);
}

std::vector<repository::SettingParameterItem> ParameterService::ListPrefixed(
    const Context& ctx, const std::vector<std::string>& prefixes) {
  return repo_.ListParameters(ctx, Schema(ctx), prefixes);
}

std::optional<repository::SettingParameterItem> ParameterService::GetOne(const Context& ctx,
                                                                         const std::string& key) {
  return repo_.GetParameter(ctx, Schema(ctx), key);
}

std::string ParameterService::Upsert(const Context& ctx, const std::string& old_key,
                                     const std::string& new_key,
                                     const std::optional<std::string>& value,
                                     const std::string& keterangan) {
  // Trimming serves the test alone; the repository gets both keys with their blanks, so " A" and
  // "A" go into the SQL as different texts.
  if (utils::TrimSpace(new_key).empty() || utils::TrimSpace(old_key).empty()) {
    throw Error("keyname wajib diisi");
  }
  return repo_.UpsertParameter(ctx, Schema(ctx), old_key, new_key, value, keterangan);
}

void ParameterService::UpsertAll(
    const Context& ctx, const std::vector<std::pair<std::string, std::optional<std::string>>>& items,
    const std::string& keterangan) {
  // All keys are tested before the first write: for the keys "A" and " " the call throws without
  // opening the transaction.
  for (const auto& item : items) {
    if (utils::TrimSpace(item.first).empty()) throw Error("keyname wajib diisi");
  }
  repo_.UpsertParameters(ctx, Schema(ctx), items, keterangan);
}

uint64_t ParameterService::Delete(const Context& ctx, const std::string& key) {
  return repo_.DeleteParameter(ctx, Schema(ctx), key);
}

}  // namespace rovalt::service
