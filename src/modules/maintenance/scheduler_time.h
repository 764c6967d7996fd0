#pragma once
// The scheduler's clocks: the wall clock of an instant in the tick's zone (Asia/Jakarta over the
// operating system's zone database, else the computer's own zone), and the RFC 3339 texts of
// the trigger log and of last_run.

#include <chrono>
#include <optional>
#include <string>

namespace rovalt::scheduler {

struct WallClock {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offset_seconds = 0;  // east of UTC
};

// The wall clock of `t` in Asia/Jakarta; in the computer's local zone when the zone database
// cannot be read or lacks the zone. Thread-safe.
WallClock TickWallClock(std::chrono::system_clock::time_point t);

// The wall clock of `t` in the computer's local zone (TZ, else /etc/localtime). Thread-safe.
WallClock LocalWallClock(std::chrono::system_clock::time_point t);

// "2025-01-31T01:00:05+07:00"; "Z" in place of the offset at UTC.
std::string Rfc3339(const WallClock& w);

// A DATETIME as the server sends it ("YYYY-MM-DD HH:MM:SS", fractions ignored), read as a time
// of the computer's local zone, as RFC 3339 with that zone's offset; nullopt when it is not such
// a text.
std::optional<std::string> LocalDateTimeRfc3339(const std::string& datetime);

}  // namespace rovalt::scheduler
