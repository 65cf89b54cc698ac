// The installed fonts of the pinned configuration, face by face, against
// fontconfig's own listing and fontTools' reading of the font files
// (installed_fonts_oracle.py): the description each face gets (weight,
// width, slant), its units per em, and the glyph and advance of a fixed set
// of characters. A face passes when every check agrees.
//
// Skip rules, each applied only when the difference is the one named:
// - "no embedding": the face is refused because its licence forbids
//   embedding, and its OS/2 fsType has the restricted-licence bit set.
// - "weight range": fontconfig lists a weight range (a variable font), which
//   has no single description; our listing stops at such a face too.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "font_job.h"
#include "fonts/font_context.h"
#include "support/pinned_fonts.h"

namespace zelvar {
namespace {

struct sample {
  std::optional<int> glyph, advance;
};
struct oracle_face {
  std::vector<std::string> families;
  bool range = false;
  std::int64_t weight = 0;
  int width = 0;
  bool slanted = false;
  int upem = 0;
  int fs_type = 0;
  std::map<std::uint32_t, sample> samples;
};
using face_key = std::pair<std::string, int>;

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  return out;
}

std::map<face_key, oracle_face> run_oracle() {
  std::string cmd = std::string("/usr/bin/python3 ") + ZELVAR_ORACLE_SCRIPT;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  if (::pclose(p) != 0) throw std::runtime_error("oracle failed: " + cmd);
  std::map<face_key, oracle_face> out;
  for (const std::string& line : split(text, '\n')) {
    auto f = split(line, '\t');
    if (f.size() < 4) continue;
    oracle_face o;
    face_key key{f[0], std::stoi(f[1])};
    o.families = split(f[2], '\x1f');
    if (f[3] == "range" || f.size() < 9) {
      o.range = true;
      out[key] = o;
      continue;
    }
    o.weight = std::stoll(f[3]);
    o.width = std::stoi(f[4]);
    o.slanted = f[5] == "1";
    o.upem = std::stoi(f[6]);
    o.fs_type = std::stoi(f[7]);
    for (const std::string& s : split(f[8], ',')) {
      auto parts = split(s, ':');
      sample sm;
      if (parts[1] != "-") sm = {std::stoi(parts[1]), std::stoi(parts[2])};
      o.samples[static_cast<std::uint32_t>(std::stoul(parts[0]))] = sm;
    }
    out[key] = o;
  }
  return out;
}

TEST(Conformance, InstalledFonts) {
  if (auto missing = test::pin_fonts()) {
    std::printf("installed_fonts: 0 passed, 0 failed, 0 skipped (pinned fonts not installed: %s)\n",
                missing->c_str());
    GTEST_SKIP() << "pinned fonts not installed: " << *missing;
  }
  auto oracle = run_oracle();
  ASSERT_FALSE(oracle.empty());
  test::font_job job(true, false);
  const auto& system = std::get<fonts::use_system_fonts>(fonts::system_fonts_of(job.f));

  int passed = 0, failed = 0, skipped = 0;
  std::set<face_key> seen;
  auto fail = [&](const face_key& k, const std::string& why) {
    ADD_FAILURE() << k.first << " #" << k.second << ": " << why;
  };

  for (const auto& [lowered, host] : system.list->families()) {
    auto faces = font_system::find_family_faces(job.g, system.list, host);
    std::set<std::tuple<std::int64_t, int, bool>> kept;
    for (const auto& [desc, handle] : faces) {
      const auto& h = std::get<font_system::system_font>(handle).handle;
      face_key key{h.file, h.index};
      bool italic = desc.desc0.style != css::fonts::font_style::normal;
      kept.insert({desc.desc0.weight, desc.desc0.width, italic});
      if (!seen.insert(key).second) continue;  // a face listed under two families is checked once
      auto it = oracle.find(key);
      if (it == oracle.end()) {
        ++failed;
        fail(key, "not in fontconfig's listing");
        continue;
      }
      const oracle_face& o = it->second;
      std::vector<std::string> wrong;
      if (desc.desc0.weight != o.weight) wrong.push_back("weight " + std::to_string(desc.desc0.weight) + " != " + std::to_string(o.weight));
      if (desc.desc0.width != o.width) wrong.push_back("width " + std::to_string(desc.desc0.width) + " != " + std::to_string(o.width));
      if (italic != o.slanted) wrong.push_back("slant");

      auto data = fonts::load_font_handle(job.f, handle);
      if (!data) {
        bool restricted = (o.fs_type & 0x0002) != 0;
        if (restricted && data.message().find("does not allow font embedding") != std::string::npos && wrong.empty()) {
          ++skipped;  // rule "no embedding"
          continue;
        }
        wrong.push_back("load: " + data.message());
      } else {
        if ((*data)->info().units_per_em != o.upem) wrong.push_back("units per em");
        for (const auto& [cp, s] : o.samples) {
          auto found = font_data::lookup_glyph(**data, cp, false);
          std::optional<int> glyph;
          if (found) glyph = font_data::index_vs_glyph(*found);
          if (glyph != s.glyph) {
            wrong.push_back("glyph of " + codepoint::to_u_plus(cp));
            continue;
          }
          if (glyph && font_data::glyph_hori_advance(**data, static_cast<std::uint16_t>(*glyph)) != *s.advance)
            wrong.push_back("advance of " + codepoint::to_u_plus(cp));
        }
      }
      if (wrong.empty()) {
        ++passed;
      } else {
        ++failed;
        std::string why;
        for (const auto& w : wrong) why += (why.empty() ? "" : "; ") + w;
        fail(key, why);
      }
    }
    // Faces of the family we dropped must share a description with a kept one.
    for (const auto& [key, o] : oracle) {
      if (o.range || std::find(o.families.begin(), o.families.end(), host) == o.families.end()) continue;
      if (!kept.contains({o.weight, o.width, o.slanted})) {
        ++failed;
        fail(key, "dropped from " + host + " without an equal description");
      }
    }
  }
  for (const auto& [key, o] : oracle)
    if (o.range && !seen.contains(key)) ++skipped;  // rule "weight range"

  std::printf("installed_fonts: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
  EXPECT_EQ(failed, 0);
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace zelvar
