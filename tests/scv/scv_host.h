#pragma once
// The real server on one generated bank that carries the patcher's SCV templates, signed in as
// the page signs in; made once per suite by the suites that talk to the SCV routes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "signed_in_host.h"
#include "pkg/database/database.h"
#include "scv_bank.h"

namespace rovalt::testing {

class ScvHost : public SignedInHost {
 public:
  explicit ScvHost(int generation = 2) : SignedInHost("scv"), gen(generation) {
    bank_options_.generation = generation;
  }
  int port() const { return port_; }
  std::string Sys() const { return target_.sys_db; }
  // The configuration the server runs with, for an in-process module on the same bank.
  const std::string& Config() const { return config_; }

  int gen;

 protected:
  void BeforeStart() override {
    auto p = db::Pool::Create(TestDatabase(target_.main_db));
    PatchScvTemplates(*p, target_.main_db);
  }
};

// A suite on one ScvHost, made before its first case and dropped after its last.
using ScvSuite = HostSuite<ScvHost>;

}  // namespace rovalt::testing
