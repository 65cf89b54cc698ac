#pragma once
// The calendar date the loader keeps as a resource's modification time, and
// its ISO 8601 text form (read back from capture stores).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "result.h"

namespace zelvar::isodate {

struct utc {
  friend auto operator<=>(const utc&, const utc&) = default;
};
// Hours carry the sign; minutes count in the same direction.
struct offset {
  int hours = 0;
  int minutes = 0;
  friend auto operator<=>(const offset&, const offset&) = default;
};
using timezone = std::variant<utc, offset>;

struct time_of_day {
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::optional<isodate::timezone> zone;
  friend auto operator<=>(const time_of_day&, const time_of_day&) = default;
};

struct date {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;
  std::optional<time_of_day> time;
  friend auto operator<=>(const date&, const date&) = default;
};

// A time in seconds since the epoch as a UTC date; raises a program error
// when the C library cannot convert it.
date from_time(std::int64_t seconds);

// "YYYY-MM-DD", then "THH:MM:SS" with "Z" or "+HH:MM" when it has a time.
std::string to_string(const date& d);

// A whole text that is an ISO 8601 date, optionally with a time
// ("T" or a space, hours and minutes, optional seconds and fraction) and a
// zone ("Z", "+HH:MM", "+HHMM" or "+HH").
result<date> parse_date_string(std::string_view text);

}  // namespace zelvar::isodate
