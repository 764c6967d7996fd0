// demo-bank: creates and fills a synthetic rural bank (core, system and snapshot databases) for
// the demo, the tests and the benchmarks. See Usage() for the options.

#include <iostream>

#include "bank.h"
#include "options.h"

int main(int argc, char** argv) {
  using namespace rovalt::demobank;
  try {
    const Options opts = ParseOptions(argc, argv);
    if (opts.help) {
      std::cout << Usage();
      return 0;
    }
    const Target target = ResolveTarget(opts, "config.json");
    BuildDemoBank(opts, target, std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "❌ " << e.what() << "\n" << Usage();
    return 1;
  }
}
