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

result<date> parse_date_string(std::string_view s) {
  const error bad = make_error("invalid date");
  std::size_t pos = 0;
  date d;
  auto y = digits(s, pos, 4);
  if (!y || pos >= s.size() || s[pos++] != '-') return bad;
  auto m = digits(s, pos, 2);
  if (!m || pos >= s.size() || s[pos++] != '-') return bad;
  auto day = digits(s, pos, 2);
  if (!day || *m < 1 || *m > 12 || *day < 1 || *day > days_in_month(*y, *m)) return bad;
  d.year = *y;
  d.month = *m;
  d.day = *day;
  if (pos == s.size()) return d;
  if (s[pos] != 'T' && s[pos] != ' ') return bad;
  ++pos;
  isodate::time t;
  auto hh = digits(s, pos, 2);
  if (!hh || pos >= s.size() || s[pos++] != ':') return bad;
  auto mm = digits(s, pos, 2);
  if (!mm || *hh > 23 || *mm > 59) return bad;
  t.hour = *hh;
  t.min = *mm;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    auto ss = digits(s, pos, 2);
    if (!ss || *ss > 60) return bad;
    t.sec = *ss > 59 ? 59 : *ss;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
      ++pos;
      std::size_t start = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
      if (pos == start) return bad;
    }
  }
  if (pos < s.size()) {
    if (s[pos] == 'Z') {
      ++pos;
      t.timezone = utc{};
    } else if (s[pos] == '+' || s[pos] == '-') {
      bool negative = s[pos++] == '-';
      auto oh = digits(s, pos, 2);
      if (!oh || *oh > 23) return bad;
      int om = 0;
      if (pos < s.size()) {
        if (s[pos] == ':') ++pos;
        auto omv = digits(s, pos, 2);
        if (!omv || *omv > 59) return bad;
        om = *omv;
      }
      int minutes = *oh * 60 + om;
      t.timezone = timezone_offset{negative ? -minutes : minutes};
    } else {
      return bad;
    }
  }
  if (pos != s.size()) return bad;
  d.time = t;
  return d;
}

}  // namespace zelvar::isodate
