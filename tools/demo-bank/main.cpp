// demo-bank: creates and fills a synthetic rural bank (core, system and snapshot databases) for
// the demo, the tests and the benchmarks. See Usage() for the options.

#include <iostream>

#include "bank.h"
#include "fill_lapbul.h"
#include "fill_slik.h"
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
    if (opts.fill_lapbul) {
      FillLapbul(target, *opts.fill_lapbul, opts.seed, std::cout);
      return 0;
    }
    if (opts.fill_slik) {
      FillSlik(target, *opts.fill_slik, opts.seed, std::cout);
      return 0;
    }
    BuildDemoBank(opts, target, std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "❌ " << e.what() << "\n" << Usage();
    return 1;
  }
}
