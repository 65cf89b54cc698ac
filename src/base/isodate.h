#pragma once
// Calendar dates with an optional time of day and time-zone offset, as the
// document metadata and the stored resource information carry them, and
// their ISO 8601 text form.
#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

namespace zelvar::isodate {

struct utc {
  friend bool operator==(const utc&, const utc&) = default;
  friend auto operator<=>(const utc&, const utc&) = default;
};
// Minutes east of UTC, signed as a whole: an offset under one hour west
// ("-00:30") has nothing on the hour to carry its sign. Offsets order from
// west to east.
struct timezone_offset {
  int offset_minutes = 0;
  friend bool operator==(const timezone_offset&, const timezone_offset&) = default;
  friend auto operator<=>(const timezone_offset&, const timezone_offset&) = default;
};
using timezone = std::variant<utc, timezone_offset>;

struct time {
  int hour = 0;
  int min = 0;
  int sec = 0;
  std::optional<isodate::timezone> timezone;
  friend bool operator==(const time&, const time&) = default;
  friend auto operator<=>(const time&, const time&) = default;
};

struct date {
  int year = 1970;
  int month = 1;
  int day = 1;
  std::optional<isodate::time> time;
  friend bool operator==(const date&, const date&) = default;
  friend auto operator<=>(const date&, const date&) = default;
};

// ISO 8601 text: "YYYY-MM-DD", then "THH:MM:SS" and "Z" or "+HH:MM" when
// present.
std::string date_to_string(const date& d);

// The time in UTC; raises a program error when the C library cannot convert it.
date date_from_time(std::time_t t);

// A whole text that is an ISO 8601 date, optionally with a time ("T" or a
// space, hours and minutes, optional seconds and fraction) and a zone ("Z",
// "+HH:MM", "+HHMM" or "+HH"); fails for anything else.
result<date> parse_date_string(std::string_view text);

}  // namespace zelvar::isodate
