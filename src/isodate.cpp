/*
 * Converts between epoch seconds, calendar dates and ISO 8601 text. The parser moves one position
 * through the text, and each part must match before the next is tried; any mismatch gives the same
 * "invalid date" error. Fractions of a second are accepted but not kept, so they do not reappear
 * in the printed form.
 */
#include "isodate.h"

#include <cstdio>
#include <ctime>

#include "abort.h"

namespace zelvar::isodate {

date from_time(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) abort::abort("time.gmtime: conversion failed: " + std::to_string(seconds));
  date d;
  // The C library counts years from 1900 and months from 0; second 0 of the epoch becomes
  // 1970-01-01T00:00:00Z.
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  // Leap seconds are folded into the last ordinary second.
  d.time = time_of_day{tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, utc{}};
  return d;
}

namespace {

std::string two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// Reads exactly `count` digits at pos.
std::optional<int> digits(std::string_view s, std::size_t& pos, int count) {
  // pos moves only when all the digits are there. Signs and spaces are refused, so "+1" is not a
  // two-digit number.
  if (pos + static_cast<std::size_t>(count) > s.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    char c = s[pos + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += static_cast<std::size_t>(count);
  return value;
}

// 2000 is a leap year, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12, since it indexes the table; the parser tests the month first.
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

}  // namespace

std::string to_string(const date& d) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", d.year);
  std::string out = std::string(year) + "-" + two(d.month) + "-" + two(d.day);
  if (d.time) {
    out += "T" + two(d.time->hour) + ":" + two(d.time->minute) + ":" + two(d.time->second);
    if (d.time->zone) {
      if (std::holds_alternative<utc>(*d.time->zone)) {
        out += "Z";
      } else {
        const auto& o = std::get<offset>(*d.time->zone);
        // Either part may carry the sign, so that an offset of 0 hours and -30 minutes prints as
        // "-00:30".
        bool negative = o.hours < 0 || o.minutes < 0;
        out += (negative ? "-" : "+") + two(o.hours < 0 ? -o.hours : o.hours) + ":" +
               two(o.minutes < 0 ? -o.minutes : o.minutes);
      }
    }
  }
  return out;
}

result<date> parse_date_string(std::string_view s) {
  const error bad = make_error("invalid date");
  std::size_t pos = 0;
  date d;
  auto y = digits(s, pos, 4);
  // The bounds test comes before s[pos++], which both checks the separator and steps over it.
  if (!y || pos >= s.size() || s[pos++] != '-') return bad;
  auto m = digits(s, pos, 2);
  if (!m || pos >= s.size() || s[pos++] != '-') return bad;
  auto day = digits(s, pos, 2);
  if (!day || *m < 1 || *m > 12 || *day < 1 || *day > days_in_month(*y, *m)) return bad;
  d.year = *y;
  d.month = *m;
  d.day = *day;
  // A bare date ends here with its time absent, which differs from midnight.
  if (pos == s.size()) return d;
  if (s[pos] != 'T' && s[pos] != ' ') return bad;
  ++pos;
  time_of_day t;
  auto hh = digits(s, pos, 2);
  if (!hh || pos >= s.size() || s[pos++] != ':') return bad;
  auto mm = digits(s, pos, 2);
  if (!mm || *hh > 23 || *mm > 59) return bad;
  t.hour = *hh;
  t.minute = *mm;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    auto ss = digits(s, pos, 2);
    if (!ss || *ss > 60) return bad;
    // Second 60 is accepted as a leap second and stored as 59, as from_time does.
    t.second = *ss > 59 ? 59 : *ss;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
      ++pos;
      std::size_t start = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
      // A point or comma needs at least one digit after it.
      if (pos == start) return bad;
    }
  }
  if (pos < s.size()) {
    if (s[pos] == 'Z') {
      ++pos;
      t.zone = utc{};
    } else if (s[pos] == '+' || s[pos] == '-') {
      int sign = s[pos++] == '-' ? -1 : 1;
      auto oh = digits(s, pos, 2);
      if (!oh || *oh > 23) return bad;
      int om = 0;
      // "+05" leaves the minutes at 0, while "+0530" and "+05:30" both give 30; a colon with
      // nothing after it is refused.
      if (pos < s.size()) {
        if (s[pos] == ':') ++pos;
        auto omv = digits(s, pos, 2);
        if (!omv || *omv > 59) return bad;
        om = *omv;
      }
      // The sign goes on both parts: "-05:30" becomes -5 hours and -30 minutes. A text without a
      // zone leaves it absent rather than assuming UTC.
      t.zone = offset{sign * *oh, sign * om};
    } else {
      return bad;
    }
  }
  // Anything left over makes the whole text invalid.
  if (pos != s.size()) return bad;
  d.time = t;
  return d;
}

}  // namespace zelvar::isodate
