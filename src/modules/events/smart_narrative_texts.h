#pragma once
// The narrative suggestions' fixed texts: one entry a line, grouped by the scenario that offers
// them, in the order they are offered. "{bank}", "{unit}" and "{pelaku}" are filled in.

#include <cstddef>

namespace rovalt::events {

struct NarrativeText {
  const char* group;  // "SAFT_A", "INS_1", "PKAP", "LSF_R03", …
  const char* key;
  const char* label;
  const char* text;
};

extern const NarrativeText kNarrativeTexts[];
extern const size_t kNarrativeTextCount;

}  // namespace rovalt::events
