#include "base/isodate.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/abort.h"

namespace zelvar::isodate {

date date_from_time(std::time_t t) {
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) abort::abort("time.gmtime: conversion failed: " + std::to_string(t));
  date d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  // Leap seconds are folded into the last ordinary second.
  d.time = isodate::time{tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, utc{}};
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

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

}  // namespace

std::string date_to_string(const date& d) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", d.year);
  std::string out = std::string(year) + "-" + two(d.month) + "-" + two(d.day);
  if (d.time) {
    out += "T" + two(d.time->hour) + ":" + two(d.time->min) + ":" + two(d.time->sec);
    if (d.time->timezone) {
      if (std::holds_alternative<utc>(*d.time->timezone)) {
        out += "Z";
      } else {
        int minutes = std::get<timezone_offset>(*d.time->timezone).offset_minutes;
        int magnitude = std::abs(minutes);
        out += (minutes < 0 ? "-" : "+") + two(magnitude / 60) + ":" + two(magnitude % 60);
      }
    }
  }
  return out;
}

namespace {

// "Z", or a sign, two hour digits and minutes given as ":MM", "MM" or not at
// all. Nothing is consumed unless the whole zone matches.
std::optional<timezone> read_zone(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  if (s[pos] == 'Z') {
    ++pos;
    return utc{};
  }
  if (s[pos] != '+' && s[pos] != '-') return std::nullopt;
  std::size_t p = pos + 1;
  const bool negative = s[pos] == '-';
  auto hours = digits(s, p, 2);
  if (!hours || *hours > 23) return std::nullopt;
  int minutes = 0;
  if (p < s.size() && s[p] == ':') {
    ++p;
    auto m = digits(s, p, 2);
    if (!m || *m > 59) return std::nullopt;
    minutes = *m;
  } else if (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    auto m = digits(s, p, 2);
    if (!m || *m > 59) return std::nullopt;
    minutes = *m;
  }
  pos = p;
  const int total = *hours * 60 + minutes;
  return timezone_offset{negative ? -total : total};
}

}  // namespace

date now_utc() {
  std::time_t t = std::time(nullptr);
  if (t == static_cast<std::time_t>(-1)) abort::abort("isodate.now_utc: the system gives no time");
  return date_from_time(t);
}

date with_default_time_and_zone(const date& d) {
  date out = d;
  if (!out.time) out.time = isodate::time{0, 0, 0, utc{}};
  else if (!out.time->timezone) out.time->timezone = utc{};
  return out;
}

std::optional<parsed_date> parse_date(std::string_view s) {
  std::size_t pos = 0;
  auto y = digits(s, pos, 4);
  if (!y || *y == 0 || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  auto m = digits(s, pos, 2);
  if (!m || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  auto day = digits(s, pos, 2);
  if (!day || *m < 1 || *m > 12 || *day < 1 || *day > days_in_month(*y, *m)) return std::nullopt;
  date d{*y, *m, *day, std::nullopt};
  if (pos < s.size() && s[pos] == 'T') {
    ++pos;
    isodate::time t;
    auto hh = digits(s, pos, 2);
    if (!hh || *hh > 23 || pos >= s.size() || s[pos++] != ':') return std::nullopt;
    auto mm = digits(s, pos, 2);
    if (!mm || *mm > 59) return std::nullopt;
    t.hour = *hh;
    t.min = *mm;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      auto ss = digits(s, pos, 2);
      if (!ss || *ss > 59) return std::nullopt;
      t.sec = *ss;
    }
    t.timezone = read_zone(s, pos);
    d.time = t;
  }
  return parsed_date{d, s.substr(pos)};
}

result<date> parse_date_string(std::string_view s) {
  auto parsed = parse_date(s);
  if (!parsed || !parsed->rest.empty()) return make_error("invalid date");
  return parsed->date;
}

}  // namespace zelvar::isodate
