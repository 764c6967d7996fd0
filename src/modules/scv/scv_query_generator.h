#pragma once
// The SCV source queries over the core-banking data of either generation.
//
// Construction is fixed here; the builders are added with the queries themselves. Every builder
// takes the pool and names of the run that asks (the job's target), so a reconnect reaches the
// next run without re-pointing the generator.

namespace rovalt::service {
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::utils {
class DbColumnHelper;
}  // namespace rovalt::utils

namespace rovalt::scv {

class QueryGenerator {
 public:
  // `sysparam` may be absent (tests): every setting reads as empty.
  QueryGenerator(utils::DbColumnHelper& columns, service::SysParamService* sysparam)
      : columns_(columns), sysparam_(sysparam) {}

 private:
  utils::DbColumnHelper& columns_;
  service::SysParamService* sysparam_;
};

}  // namespace rovalt::scv
