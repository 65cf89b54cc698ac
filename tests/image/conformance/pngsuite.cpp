// The whole PngSuite decoded and compared pixel by pixel with Pillow.
//
// Deliberate differences, each checked against the very difference it names:
// - alpha0: colour under a fully transparent pixel is made white; where both
//   decoders give alpha 0 our colour must be white, and only there may the
//   colours differ.
// - gamma: a file with gAMA and no sRGB, iCCP or colour cHRM is corrected to
//   the sRGB display; the reference is not. Our samples must equal the
//   reference's through that correction, within one step; a 16-bit sample
//   is corrected before its high byte is taken, so ours may lie anywhere
//   within the correction of the reference's high-byte range.
// - key16: the reference keeps only the high bytes of 16-bit RGB and cannot
//   apply a 16-bit tRNS key; pixels may differ only where ours are
//   transparent white and the reference's high bytes equal the key's.
// Corrupted files (named x*) must be refused with the PNG message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "image/png.h"
#include "log/log.h"
#include "support/testdata.h"

namespace zelvar {
namespace {

namespace fs = std::filesystem;

struct chunks {
  int depth = 0;
  int color_type = 0;
  std::set<std::string> present;
  double gamma = 0;
  std::string trns;
};

uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

chunks read_chunks(const std::string& file) {
  chunks c;
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = be32(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) break;
    const std::string data = file.substr(at + 8, length);
    c.present.insert(type);
    if (type == "IHDR") {
      c.depth = uint8_t(data[8]);
      c.color_type = uint8_t(data[9]);
    } else if (type == "gAMA") {
      c.gamma = be32(data, 0) / 100000.0;
    } else if (type == "tRNS") {
      c.trns = data;
    }
    at += 12 + length;
  }
  return c;
}

struct picture {
  int width = 0, height = 0;
  std::string rgba;
};

std::optional<picture> read_reference(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  picture pic;
  in >> pic.width >> pic.height;
  in.get();
  pic.rgba.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return pic;
}

picture ours_as_rgba(const image::image& im) {
  const auto& d = std::get<image::image_data_normal>(im.image_data);
  const std::string color(std::get<image::image_buffer_8_bit>(d.image_data_buffer).data.view());
  std::string alpha;
  if (d.image_data_alpha) alpha = std::string(std::get<image::image_buffer_8_bit>(*d.image_data_alpha).data.view());
  const bool gray = im.image_info.image_color_components == image::image_color_components::image_color_components_gray;
  picture pic{im.image_info.image_width, im.image_info.image_height, {}};
  const size_t n = size_t(pic.width) * size_t(pic.height);
  pic.rgba.resize(n * 4);
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) pic.rgba[i * 4 + k] = gray ? color[i] : color[i * 3 + k];
    pic.rgba[i * 4 + 3] = alpha.empty() ? char(255) : alpha[i];
  }
  return pic;
}

uint8_t at(const std::string& s, size_t i) { return uint8_t(s[i]); }

TEST(Conformance, PngSuite) {
  ZELVAR_REQUIRE_TESTDATA(dir, "pngsuite");
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-pil is not installed: no reference decoder";
  const fs::path refs = fs::temp_directory_path() / ("zelvar-pngsuite-" + std::to_string(::getpid()));
  const std::string command = "/usr/bin/python3 '" ZELVAR_PIL_DECODE "' '" + dir + "' '" + refs.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  int passed = 0, failed = 0;
  std::map<std::string, int> skipped;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string name = path.stem().string();
    const std::string file = test::read_file(path.string());
    auto im = image::png::load_png(quiet, image::png::png_source_font{name}, bytes::from_string(file),
                                   image::get_icc_profile::get_icc_profile);
    if (name[0] == 'x') {
      if (!im && im.message() == "Could not load PNG file") {
        ++passed;
      } else {
        ++failed;
        ADD_FAILURE() << name << ": a corrupted file was accepted";
      }
      continue;
    }
    auto ref = read_reference(refs / (name + ".rgba"));
    if (!im || !ref) {
      ++failed;
      ADD_FAILURE() << name << ": " << (im ? "no reference" : im.message());
      continue;
    }
    const picture ours = ours_as_rgba(*im);
    if (ours.width != ref->width || ours.height != ref->height || ours.rgba.size() != ref->rgba.size()) {
      ++failed;
      ADD_FAILURE() << name << ": size differs";
      continue;
    }
    if (ours.rgba == ref->rgba) {
      ++passed;
      continue;
    }
    const chunks c = read_chunks(file);
    auto alpha0 = [&](size_t i) {
      return at(ours.rgba, i + 3) == 0 && at(ref->rgba, i + 3) == 0 && at(ours.rgba, i) == 255 &&
             at(ours.rgba, i + 1) == 255 && at(ours.rgba, i + 2) == 255;
    };
    const bool corrected = c.present.count("gAMA") && !c.present.count("sRGB") && !c.present.count("iCCP") &&
                           !((c.color_type & 2) && c.present.count("cHRM"));
    auto gamma = [&](size_t i) {
      if (!corrected || at(ours.rgba, i + 3) != at(ref->rgba, i + 3)) return false;
      const double exponent = 1.0 / (c.gamma * 2.2);
      for (int k = 0; k < 3; ++k) {
        // A 16-bit sample lies anywhere within its high byte's range.
        const double hi = at(ref->rgba, i + k);
        const double low = c.depth == 16 ? hi * 256 / 65535 : hi / 255;
        const double high = c.depth == 16 ? (hi * 256 + 255) / 65535 : hi / 255;
        const double v = at(ours.rgba, i + k);
        if (v < 255 * std::pow(low, exponent) - 1.5 || v > 255 * std::pow(high, exponent) + 1.5) return false;
      }
      return true;
    };
    auto key16 = [&](size_t i) {
      if (!(c.color_type == 2 && c.depth == 16 && c.trns.size() == 6)) return false;
      for (int k = 0; k < 3; ++k)
        if (at(ref->rgba, i + k) != uint8_t(c.trns[size_t(k) * 2])) return false;
      return at(ours.rgba, i + 3) == 0 && at(ref->rgba, i + 3) == 255 && at(ours.rgba, i) == 255 &&
             at(ours.rgba, i + 1) == 255 && at(ours.rgba, i + 2) == 255;
    };
    // Each differing pixel must be explained by one of the rules; the case
    // is skipped under the rules that were needed.
    std::set<std::string> used;
    std::optional<size_t> unexplained;
    for (size_t i = 0; i + 4 <= ours.rgba.size() && !unexplained; i += 4) {
      if (ours.rgba.compare(i, 4, ref->rgba, i, 4) == 0) continue;
      if (alpha0(i)) used.insert("alpha0");
      else if (gamma(i)) used.insert("gamma");
      else if (key16(i)) used.insert("key16");
      else unexplained = i;
    }
    if (!unexplained) {
      std::string rule;
      for (const auto& u : used) rule += (rule.empty() ? "" : "+") + u;
      ++skipped[rule];
      continue;
    }
    ++failed;
    const size_t first = *unexplained;
    ADD_FAILURE() << name << ": pixel " << first / 4 << " differs: ours " << int(at(ours.rgba, first)) << ","
                  << int(at(ours.rgba, first + 1)) << "," << int(at(ours.rgba, first + 2)) << ","
                  << int(at(ours.rgba, first + 3)) << " reference " << int(at(ref->rgba, first)) << ","
                  << int(at(ref->rgba, first + 1)) << "," << int(at(ref->rgba, first + 2)) << ","
                  << int(at(ref->rgba, first + 3));
  }
  fs::remove_all(refs);
  int total_skipped = 0;
  std::string rules;
  for (const auto& [rule, n] : skipped) {
    total_skipped += n;
    rules += " " + rule + "=" + std::to_string(n);
  }
  std::printf("pngsuite: %d passed, %d failed, %d skipped\n", passed, failed, total_skipped);
  if (!rules.empty()) std::printf("pngsuite skips by rule:%s\n", rules.c_str());
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace zelvar
