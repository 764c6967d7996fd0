#include "modules/maintenance/scheduler_time.h"

#include <date/tz.h>
#include <time.h>

#include <cstdio>

namespace rovalt::scheduler {
namespace {

// Looked up once: the zone database does not change under a running process.
const date::time_zone* TickZone() {
  static const date::time_zone* zone = []() -> const date::time_zone* {
    try {
      return date::locate_zone("Asia/Jakarta");
    } catch (const std::exception&) {
    }
    try {
      return date::current_zone();
    } catch (const std::exception&) {
    }
    return nullptr;
  }();
  return zone;
}

WallClock FromTm(const std::tm& tm) {
  WallClock w;
  w.year = tm.tm_year + 1900;
  w.month = tm.tm_mon + 1;
  w.day = tm.tm_mday;
  w.hour = tm.tm_hour;
  w.minute = tm.tm_min;
  w.second = tm.tm_sec;
  w.offset_seconds = static_cast<int>(tm.tm_gmtoff);
  return w;
}

}  // namespace

WallClock LocalWallClock(std::chrono::system_clock::time_point t) {
  const time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return FromTm(tm);
}

WallClock TickWallClock(std::chrono::system_clock::time_point t) {
  const date::time_zone* zone = TickZone();
  if (zone == nullptr) return LocalWallClock(t);
  const auto secs = std::chrono::floor<std::chrono::seconds>(t);
  const auto info = zone->get_info(secs);
  const auto local = secs + info.offset;
  const auto days = std::chrono::floor<date::days>(local);
  const date::year_month_day ymd{days};
  const date::hh_mm_ss<std::chrono::seconds> hms{local - days};
  WallClock w;
  w.year = static_cast<int>(ymd.year());
  w.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  w.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  w.hour = static_cast<int>(hms.hours().count());
  w.minute = static_cast<int>(hms.minutes().count());
  w.second = static_cast<int>(hms.seconds().count());
  w.offset_seconds = static_cast<int>(info.offset.count());
  return w;
}

std::string Rfc3339(const WallClock& w) {
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", w.year, w.month, w.day,
                        w.hour, w.minute, w.second);
  std::string out(buf, static_cast<size_t>(n));
  if (w.offset_seconds == 0) return out + "Z";
  const int off = w.offset_seconds < 0 ? -w.offset_seconds : w.offset_seconds;
  n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", w.offset_seconds < 0 ? '-' : '+', off / 3600,
                    off / 60 % 60);
  return out + std::string(buf, static_cast<size_t>(n));
}

std::optional<std::string> LocalDateTimeRfc3339(const std::string& datetime) {
  std::tm tm{};
  char tail = 0;
  const int got = std::sscanf(datetime.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon,
                              &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &tail);
  if (got < 6 || (got == 7 && tail != '.')) return std::nullopt;
  // MariaDB's zero date names no instant.
  if (tm.tm_year < 1 || tm.tm_mon < 1 || tm.tm_mday < 1) return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  const time_t secs = mktime(&tm);
  if (secs == static_cast<time_t>(-1) && tm.tm_year != 69) return std::nullopt;
  std::tm back{};
  localtime_r(&secs, &back);
  return Rfc3339(FromTm(back));
}

}  // namespace rovalt::scheduler
