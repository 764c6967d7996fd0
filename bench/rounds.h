#pragma once
// The one way a benchmark driver compares the program with its reference: both run in turn for
// several rounds (so a warming cache or a busy neighbour falls on both alike), and the verdict
// line shows the minimum and median of each, the ratio of the medians, the target and whether it
// was met. A ratio is the program's time over the reference's: the target is its upper bound.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace rovalt::bench {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double Min(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Seconds of each round of the program and of its reference.
struct Rounds {
  std::vector<double> program, reference;
};

// Fewer than three rounds cannot tell a slow round from a slow side.
inline constexpr int kMinRounds = 3;

// Seconds `f` took, or its own answer when it times itself (a step timed through its progress
// route answers the seconds it measured).
template <class F>
double TimeOf(F& f) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } else {
    return static_cast<double>(f());
  }
}

// `rounds` rounds (at least three) of `program` then `reference`.
template <class P, class R>
Rounds Alternate(int rounds, P program, R reference) {
  Rounds out;
  for (int i = 0; i < std::max(rounds, kMinRounds); ++i) {
    out.program.push_back(TimeOf(program));
    out.reference.push_back(TimeOf(reference));
  }
  return out;
}

inline const char* Verdict(bool met) { return met ? "met" : "missed"; }

// A time as "45.6 µs" under a millisecond, "12.3 ms" under a second, "4.567 s" from one on.
inline std::string Time(double s) {
  char b[32];
  if (s < 0.001)
    std::snprintf(b, sizeof b, "%.1f µs", s * 1e6);
  else if (s < 1)
    std::snprintf(b, sizeof b, "%.1f ms", s * 1000);
  else
    std::snprintf(b, sizeof b, "%.3f s", s);
  return b;
}

// "<label>: program min … median …; reference min … median …; ratio …x (target <= …x): met";
// answers whether the target was met.
inline bool PrintVerdict(const std::string& label, const Rounds& r, double target) {
  const double p = Median(r.program), q = Median(r.reference);
  const double ratio = p / std::max(q, 1e-9);
  const bool met = ratio <= target;
  std::printf(
      "%s: program min %s median %s; reference min %s median %s (%zu rounds); ratio %.2fx "
      "(target <= %.2fx): %s\n",
      label.c_str(), Time(Min(r.program)).c_str(), Time(p).c_str(), Time(Min(r.reference)).c_str(),
      Time(q).c_str(), r.program.size(), ratio, target, Verdict(met));
  std::fflush(stdout);
  return met;
}

// A figure with a bound of its own (memory, rows a second): "<label> <value> <unit> (target
// <=|>= <bound> <unit>): met|missed"; answers whether it was met.
inline bool PrintBound(const std::string& label, double value, const char* unit, bool at_most,
                       double bound) {
  const bool met = at_most ? value <= bound : value >= bound;
  std::printf("%s %.2f %s (target %s %.2f %s): %s\n", label.c_str(), value, unit,
              at_most ? "<=" : ">=", bound, unit, Verdict(met));
  std::fflush(stdout);
  return met;
}

}  // namespace rovalt::bench
