// The MD5 digest against the RFC 1321 test suite, and ISO dates in and out.
#include <gtest/gtest.h>

#include "base/isodate.h"
#include "base/md5.h"

#include <optional>
#include <vector>

namespace zelvar {
namespace {

TEST(Md5, Rfc1321Suite) {
  using bulkio::crypt::md5::md5;
  using bulkio::crypt::md5::to_hex;
  struct row {
    std::string input;
    const char* hex;
  } rows[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {std::string(56, 'x'), "668A72D5BA17F08E62DABCAFAD6DB14B"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(to_hex(md5(r.input)), r.hex) << r.input.size();
    // Fed in pieces, also across block boundaries, the digest is the same.
    for (std::size_t piece : {1, 3, 63, 64, 65}) {
      bulkio::crypt::md5::context c;
      for (std::size_t i = 0; i < r.input.size(); i += piece) c.update(std::string_view(r.input).substr(i, piece));
      EXPECT_EQ(to_hex(c.final()), r.hex) << r.input.size() << " in pieces of " << piece;
    }
  }
}

TEST(IsoDate, TextFormsAndConversion) {
  auto d = isodate::date_from_time(951782400 + 3661);  // 2000-02-29 01:01:01 UTC
  EXPECT_EQ(isodate::date_to_string(d), "2000-02-29T01:01:01Z");
  struct row {
    const char* in;
    const char* out;  // null: refused as a whole text
  } rows[] = {
      {"2000-02-29T01:01:01Z", "2000-02-29T01:01:01Z"},
      {"2024-12-01", "2024-12-01"},
      {"2024-02-29", "2024-02-29"},
      {"0001-01-01", "0001-01-01"},
      {"2024-03-01T10:00", "2024-03-01T10:00:00"},
      {"2024-12-01T10:20+0130", "2024-12-01T10:20:00+01:30"},
      {"2024-03-01T10:00:00+05", "2024-03-01T10:00:00+05:00"},
      {"2024-03-01T23:59:59-23:59", "2024-03-01T23:59:59-23:59"},
      // Calendar limits.
      {"2023-02-29", nullptr},
      {"1900-02-29", nullptr},
      {"0000-01-01", nullptr},
      {"2024-13-01", nullptr},
      {"2024-04-31", nullptr},
      {"2024-1-05", nullptr},
      // Times: "T" and a whole hh:mm, each field in range; no leap second.
      {"2024-03-01T", nullptr},
      {"2024-03-01T24:00:00", nullptr},
      {"2024-03-01T10:60", nullptr},
      {"2024-03-01T10:00:60", nullptr},
      {"2024-03-01T10", nullptr},
      {"2024-12-01Tx", nullptr},
      // Forms outside the grammar are left over, so a whole text fails.
      {"2024-12-01 10:20:30", nullptr},
      {"2024-03-01t10:00", nullptr},
      {"2024-03-01T10:00:00z", nullptr},
      {"2024-03-01T10:00:00.5Z", nullptr},
      {"2024-03-01T10:00:00+05:", nullptr},
      {"2024-03-01T10:00:00+051", nullptr},
      {"2024-03-01T10:00:00+05:60", nullptr},
      {"2024-03-01T10:00:00+24:00", nullptr},
      {"2024-12-01T10:20Z trailing", nullptr},
      {"2024-W09-1", nullptr},
      {"2024-061", nullptr},
      {"", nullptr},
  };
  for (const auto& r : rows) {
    auto parsed = isodate::parse_date_string(r.in);
    if (!r.out) {
      EXPECT_FALSE(parsed.ok()) << r.in;
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << r.in;
    EXPECT_EQ(isodate::date_to_string(*parsed), r.out);
  }
}

// Inside a longer text the date ends where the grammar does: a zone that
// does not match stays unread with whatever follows, but a bad time fails.
TEST(IsoDate, PrefixLeavesTheRestOver) {
  struct row {
    const char* in;
    const char* date;  // null: no date
    const char* rest;
  } rows[] = {
      {"2024-03-01 and more", "2024-03-01", " and more"},
      {"2024-03-01T10:00:00.5Z", "2024-03-01T10:00:00", ".5Z"},
      {"2024-03-01T10:00:00+05:x", "2024-03-01T10:00:00", "+05:x"},
      {"2024-03-01T10:00:00+0560", "2024-03-01T10:00:00", "+0560"},
      {"2024-03-01T10:00Zulu", "2024-03-01T10:00:00Z", "ulu"},
      {"2024-03-01T1", nullptr, ""},
      {"2024-03-01T10:00:7", nullptr, ""},
  };
  for (const auto& r : rows) {
    auto parsed = isodate::parse_date(r.in);
    if (!r.date) {
      EXPECT_FALSE(parsed) << r.in;
      continue;
    }
    ASSERT_TRUE(parsed) << r.in;
    EXPECT_EQ(isodate::date_to_string(parsed->date), r.date);
    EXPECT_EQ(parsed->rest, r.rest);
  }
}

TEST(IsoDate, DefaultsAndClock) {
  auto at = [](const char* text) { return isodate::parse_date_string(text).value(); };
  EXPECT_EQ(isodate::date_to_string(isodate::with_default_time_and_zone(at("2024-03-01"))),
            "2024-03-01T00:00:00Z");
  EXPECT_EQ(isodate::date_to_string(isodate::with_default_time_and_zone(at("2024-03-01T10:05"))),
            "2024-03-01T10:05:00Z");
  EXPECT_EQ(isodate::with_default_time_and_zone(at("2024-03-01T10:05-03:00")), at("2024-03-01T10:05-03:00"));
  // The clock reads as a full UTC time that the parser takes back.
  const isodate::date now = isodate::now_utc();
  ASSERT_TRUE(now.time && now.time->timezone);
  EXPECT_EQ(*now.time->timezone, isodate::timezone(isodate::utc{}));
  EXPECT_GE(now.year, 2024);
  EXPECT_EQ(isodate::parse_date_string(isodate::date_to_string(now)).value(), now);
}

// The sign belongs to the whole offset: half an hour west must not read,
// print or compare as half an hour east.
TEST(IsoDate, ZoneSignCoversTheWholeOffset) {
  struct row {
    const char* text;
    std::optional<isodate::timezone> zone;
  } rows[] = {
      {"2024-03-01T10:00:00Z", isodate::utc{}},
      {"2024-03-01T10:00:00-05:30", isodate::timezone_offset{-330}},
      {"2024-03-01T10:00:00-00:30", isodate::timezone_offset{-30}},
      {"2024-03-01T10:00:00+00:30", isodate::timezone_offset{30}},
  };
  std::vector<isodate::date> dates;
  for (const auto& r : rows) {
    auto parsed = isodate::parse_date_string(r.text);
    ASSERT_TRUE(parsed.ok()) << r.text;
    ASSERT_TRUE(parsed->time.has_value()) << r.text;
    EXPECT_EQ(parsed->time->timezone, r.zone) << r.text;
    EXPECT_EQ(isodate::date_to_string(*parsed), r.text);
    dates.push_back(*parsed);
  }
  // The same times written without the colon read the same.
  EXPECT_EQ(isodate::parse_date_string("2024-03-01T10:00:00-0030").value(), dates[2]);
  EXPECT_EQ(isodate::parse_date_string("2024-03-01T10:00:00+0030").value(), dates[3]);
  for (std::size_t i = 0; i < dates.size(); ++i)
    for (std::size_t j = 0; j < dates.size(); ++j) {
      EXPECT_EQ(dates[i] == dates[j], i == j) << rows[i].text << " vs " << rows[j].text;
      // UTC named as such comes first, then the offsets from west to east.
      EXPECT_EQ(dates[i] < dates[j], i < j) << rows[i].text << " vs " << rows[j].text;
    }
}

}  // namespace
}  // namespace zelvar
