// bench-libs: zelvar_glyphery
// Font reading speed over Debian's CJK fonts: opening every face of
// NotoSansCJK-Regular.ttc (container, table source, cmap choice and index),
// looking up every character its chosen cmaps map, and decoding a WOFF2 made
// at set-up from one face of wqy-zenhei.ttc (woff2_compress does not take
// collections, so fontTools writes the face out first). Aims on one core:
// 20 million cmap lookups/s and 50 MB/s of decoded WOFF2 output.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "fonts/glyphery/font.h"

namespace {

using namespace zelvar::glyphery;

const char* const cjk_path = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char* const zenhei_path = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char* const python = "/usr/bin/python3";
const char* const woff2_compress = "/usr/bin/woff2_compress";

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// A private folder for the made fonts, removed with them at the end.
struct temp_folder {
  std::filesystem::path path;
  temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvar-font-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~temp_folder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
};

// One face opened: what a caller needs before it maps characters.
struct opened_face {
  std::shared_ptr<const table_source> tables;
  binary::table_data cmap_bytes;
  std::optional<font::chosen_subtable> chosen;
};

// The face's tables and chosen cmap subtable; an empty string on success,
// else what failed.
std::string open_face(const font::font_data& data, size_t index, opened_face& out) {
  auto tables = font::table_provider(data, index);
  if (!tables) return "table source: " + tables.error().display();
  out.tables = tables.value();
  auto bytes = out.tables->required_table_bytes(tag::make("cmap"));
  if (!bytes) return "cmap: " + std::string(binary::display(bytes.error()));
  out.cmap_bytes = bytes.value();
  binary::read_cursor c(out.cmap_bytes.scope());
  auto table = cmap::read_cmap(c);
  if (!table) return "cmap: " + std::string(binary::display(table.error()));
  auto chosen = font::choose_cmap_subtable(table.value());
  if (!chosen) return "cmap subtable: " + std::string(binary::display(chosen.error()));
  out.chosen = chosen.value();
  return "";
}

bool load_cjk(benchmark::State& state, std::vector<uint8_t>& bytes) {
  if (!std::filesystem::exists(cjk_path)) {
    state.SkipWithError((std::string(cjk_path) + " missing (package fonts-noto-cjk)").c_str());
    return false;
  }
  bytes = read_file(cjk_path);
  return true;
}

void BM_open_cjk_faces(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  if (!load_cjk(state, bytes)) return;
  size_t faces = 0;
  for (auto _ : state) {
    auto data = font::read_font_data(binary::read_scope(bytes));
    if (!data) {
      state.SkipWithError(("read_font_data: " + std::string(binary::display(data.error()))).c_str());
      return;
    }
    size_t n = font::font_count(data.value());
    for (size_t i = 0; i < n; ++i) {
      opened_face face;
      std::string failed = open_face(data.value(), i, face);
      if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
      }
      cmap::cmap_index index(face.chosen->subtable);
      benchmark::DoNotOptimize(index);
    }
    faces += n;
  }
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_open_cjk_faces)->Unit(benchmark::kMillisecond);

// Every face's index with the characters it maps, found once by asking the
// index about every code point.
struct face_lookups {
  opened_face face;
  std::unique_ptr<cmap::cmap_index> index;
  std::vector<uint32_t> codes;
};

void BM_cmap_lookup_cjk(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  if (!load_cjk(state, bytes)) return;
  auto data = font::read_font_data(binary::read_scope(bytes));
  if (!data) {
    state.SkipWithError(("read_font_data: " + std::string(binary::display(data.error()))).c_str());
    return;
  }
  std::vector<face_lookups> faces(font::font_count(data.value()));
  size_t per_round = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    std::string failed = open_face(data.value(), i, faces[i].face);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
    faces[i].index = std::make_unique<cmap::cmap_index>(faces[i].face.chosen->subtable);
    for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
      auto g = faces[i].index->lookup(code);
      if (g && g.value() && *g.value() != 0) faces[i].codes.push_back(code);
    }
    per_round += faces[i].codes.size();
  }
  if (per_round == 0) {
    state.SkipWithError("the fonts' chosen cmaps map no character");
    return;
  }
  int64_t lookups = 0;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (const auto& f : faces)
      for (uint32_t code : f.codes) {
        auto g = f.index->lookup(code);
        sum += g && g.value() ? *g.value() : 0;
      }
    benchmark::DoNotOptimize(sum);
    lookups += static_cast<int64_t>(per_round);
  }
  state.SetItemsProcessed(lookups);
  state.counters["faces"] = static_cast<double>(faces.size());
  state.counters["mapped/round"] = static_cast<double>(per_round);
}
BENCHMARK(BM_cmap_lookup_cjk)->Unit(benchmark::kMillisecond);

// Face 0 of wqy-zenhei.ttc as a WOFF2, made into a scratch folder; an empty
// result with `why` set when a font or tool is missing or a step fails.
std::vector<uint8_t> make_zenhei_woff2(std::string& why) {
  if (!std::filesystem::exists(zenhei_path)) {
    why = std::string(zenhei_path) + " missing (package fonts-wqy-zenhei)";
    return {};
  }
  if (!std::filesystem::exists(woff2_compress)) {
    why = "woff2_compress missing (package woff2)";
    return {};
  }
  if (std::system((std::string(python) + " -c 'import fontTools.ttLib' 2>/dev/null").c_str()) != 0) {
    why = "fontTools for /usr/bin/python3 missing (package python3-fonttools)";
    return {};
  }
  temp_folder dir;
  if (dir.path.empty()) {
    why = "no temporary folder could be made";
    return {};
  }
  auto ttf = dir.path / "wqy-zenhei.ttf";
  std::string extract = std::string(python) +
                        " -c 'import sys; from fontTools.ttLib import TTFont; "
                        "TTFont(sys.argv[1], fontNumber=0).save(sys.argv[2])' " +
                        quote(zenhei_path) + " " + quote(ttf.string()) + " >/dev/null 2>&1";
  if (std::system(extract.c_str()) != 0 || !std::filesystem::exists(ttf)) {
    why = "fontTools could not extract face 0 of wqy-zenhei.ttc";
    return {};
  }
  std::string compress = std::string(woff2_compress) + " " + quote(ttf.string()) + " >/dev/null 2>&1";
  auto woff2 = dir.path / "wqy-zenhei.woff2";
  if (std::system(compress.c_str()) != 0 || !std::filesystem::exists(woff2)) {
    why = "woff2_compress failed on the extracted face";
    return {};
  }
  return read_file(woff2);
}

void BM_woff2_decode_zenhei(benchmark::State& state) {
  std::string why;
  std::vector<uint8_t> file = make_zenhei_woff2(why);
  if (file.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  int64_t output = 0;
  for (auto _ : state) {
    auto font = woff2::read_woff2_font(binary::read_scope(file));
    if (!font) {
      state.SkipWithError(("read_woff2_font: " + std::string(binary::display(font.error()))).c_str());
      return;
    }
    auto tables = woff2::new_table_provider(font.value(), 0);
    if (!tables) {
      state.SkipWithError(("table reconstruction: " + tables.error().display()).c_str());
      return;
    }
    for (const auto& [tag, data] : tables.value().tables) output += static_cast<int64_t>(data.bytes.size());
    benchmark::DoNotOptimize(tables);
  }
  state.SetBytesProcessed(output);
  state.counters["woff2 bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_woff2_decode_zenhei)->Unit(benchmark::kMillisecond);

}  // namespace
