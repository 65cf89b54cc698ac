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

// The system clock's current time, in UTC; raises a program error when the
// system gives no time.
date now_utc();

// A date without a time becomes midnight UTC, and a time without a zone is
// taken as UTC: the form the head's "date" meta element is stored in.
date with_default_time_and_zone(const date& d);

// The grammar read here is deliberately narrow: "YYYY-MM-DD" with a year
// above zero, then optionally "T", hours and minutes with optional seconds
// (no fraction, no leap second), then optionally "Z", "+HH:MM", "+HHMM" or
// "+HH". A bad time fails the whole date; a zone that does not match is left
// over unread, as is anything after the date.
struct parsed_date {
  isodate::date date;
  std::string_view rest;  // a view into the text given
};
std::optional<parsed_date> parse_date(std::string_view text);

// A whole text that is one date of the grammar above, with nothing before or
// after it.
result<date> parse_date_string(std::string_view text);

}  // namespace zelvar::isodate
