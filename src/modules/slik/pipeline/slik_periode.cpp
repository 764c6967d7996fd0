#include "modules/slik/pipeline/slik_periode.h"

#include <cctype>
#include <cstdio>

namespace rovalt::slik::pipeline {
namespace {

// Leading digits as a number, 0 when there are none (the way an unreadable month counts).
int LeadingNumber(const std::string& s) {
  int n = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string GetPrevPeriode(const std::string& periode) {
  if (periode.size() != 6) return periode;
  int year = LeadingNumber(periode.substr(0, 4));
  int month = LeadingNumber(periode.substr(4, 2));
  if (month <= 1) {
    month = 12;
    --year;
  } else {
    --month;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d", year, month);
  return buf;
}

}  // namespace rovalt::slik::pipeline
