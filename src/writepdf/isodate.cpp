/*
 * Formats a date as ISO 8601 text and builds a UTC date from a system time. The text grows from
 * left to right and stops at the first part the date lacks, so it may end after the day, the
 * seconds or the zone.
 */
#include "writepdf/isodate.h"

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zelvar::isodate {

namespace {
std::string two_digits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}
}  // namespace

std::string date_to_string(const date& d) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", d.year);
  std::string s = std::string(year) + "-" + two_digits(d.month) + "-" + two_digits(d.day);
  if (!d.time) return s;
  const auto& t = *d.time;
  s += "T" + two_digits(t.hour) + ":" + two_digits(t.min) + ":" + two_digits(t.sec);
  if (!t.timezone) return s;
  if (std::holds_alternative<utc>(*t.timezone)) return s + "Z";
  const auto& off = std::get<timezone_offset>(*t.timezone);
  s += off.hour_offset < 0 ? "-" : "+";
  // The sign is already written, so the hour goes in without it: -5 and 30 give "-05:30".
  return s + two_digits(std::abs(off.hour_offset)) + ":" + two_digits(off.min_offset);
}

date date_from_time(std::time_t t) {
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) throw std::runtime_error(std::string("time.gmtime: conversion failed: ") + std::strerror(errno));
  // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. A leap
  // second, 60, is held at 59.
  return date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
              isodate::time{tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, utc{}}};
}

}  // namespace zelvar::isodate
