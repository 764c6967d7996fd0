#pragma once
// The settings a module asks for, for the drivers that build one themselves: none at all, or the
// bench bank's own as its system database holds them.

#include <map>
#include <string>

#include "modules/common/sysparam_service.h"
#include "pkg/database/database.h"

namespace rovalt::bench {

struct NoSysParams : service::SysParamGetter {
  std::string Get(const std::string&) override { return ""; }
};

struct BankSettings : service::SysParamGetter {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key) override {
    auto it = values.find(key);
    return it == values.end() ? "" : it->second;
  }
  // The bank `main_db`'s settings, read once.
  void Read(db::Pool& pool, const std::string& main_db) {
    for (const auto& row :
         pool.Query("SELECT keyname, keyvalue FROM `" + main_db + "_sys`.sys_mysysid").rows)
      if (row[0]) values[*row[0]] = row[1].value_or("");
  }
};

}  // namespace rovalt::bench
