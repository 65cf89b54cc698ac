/*
 * Gathers the build facts and library versions that the program reports about itself. Some
 * versions are fixed text or header constants, some are asked of linked libraries, and some come
 * from libraries opened just for the question. The helpers at the top bring the differing
 * encodings into dotted text. build_info and library_versions store their lists on the first call,
 * and library_version searches the stored list.
 */
#include "frame/constants.h"

#include <curl/curl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <lcms2.h>
#include <libxml/parser.h>
#include <png.h>
#include <webp/decode.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/shared_library.h"
#include "curl/version_info.h"
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#ifndef ZELVAR_BUILD_COMMIT
// Takes effect where the build does not define the macro itself. A definition from the build must
// be a string literal, because build_info stores it as text.
#define ZELVAR_BUILD_COMMIT "0000000000000000000000000000000000000000"
#endif

namespace zelvar::constants {

const std::string_view legal_notice = "Copyright 2026 The Zelvar developers. All rights reserved.";

// These four are plain text, not read from the libraries, so they have to be changed by hand
// together with the libraries they describe.
const std::string_view libthai_major_version = "0";
const std::string_view datrie_major_version = "1";
const std::string_view libthai_version = "0.1.29";
const std::string_view datrie_version = "0.2.13";

namespace {

// __DATE__ reads "Mmm dd yyyy"; the build date is written "yyyy-mm-dd".
std::string build_date() {
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* text = __DATE__;
  int month = 0;
  // A month that matches none of the names would leave 0, which prints as "00".
  for (int m = 0; m < 12; ++m)
    if (std::strncmp(text, months[m], 3) == 0) month = m + 1;
  int day = 0;
  int year = 0;
  // Skipping three characters passes the month name, and %d skips the blanks before a number. "Jan
  // 5 2026", with its day padded by a space, gives day 5 and year 2026 and ends as "2026-01-05".
  std::sscanf(text + 3, "%d %d", &day, &year);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// Clang also defines __GNUC__, so it has to be tested first, or it would be reported as gcc.
std::string compiler_version() {
#if defined(__clang__)
  return __VERSION__;
#elif defined(__GNUC__)
  return std::string("gcc ") + __VERSION__;
#else
  return "unknown compiler";
#endif
}

std::string dotted(int major, int minor, int patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// libxml2 reports its version as one number, 20914 for 2.9.14.
std::string libxml_version() {
  const int v = std::atoi(xmlParserVersion);
  // For 20914 the three parts are 20914 / 10000 = 2, 209 % 100 = 9 and 20914 % 100 = 14.
  return dotted(v / 10000, v / 100 % 100, v % 100);
}

std::string freetype_version() {
  FT_Library lib = nullptr;
  // FreeType tells its version through a library instance, so one is created for the question and
  // released again. If that fails the version is empty.
  if (FT_Init_FreeType(&lib) != 0) return "";
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(lib, &major, &minor, &patch);
  FT_Done_FreeType(lib);
  return dotted(major, minor, patch);
}

// Little CMS encodes its version as one number, 2140 for 2.14.
std::string lcms_version() {
  const int v = cmsGetEncodedCMMversion();
  // The last digit is dropped: 2140 gives 2140 / 1000 = 2 and 214 - 200 = 14.
  return std::to_string(v / 1000) + "." + std::to_string(v / 10 - 100 * (v / 1000));
}

std::string text_or_empty(const char* s) { return s ? s : ""; }

// Libraries the program links only to name their versions here are opened
// for it instead, so that every start does not map them (cairo with the X
// libraries beneath it) or their dependencies; libavif and libtiff are
// opened by their image readers on the first image.
std::string version_from(const char* soname, const char* function) {
  // The text is copied into the returned string while lib still exists, because the pointer leads
  // into the opened library. A function that is not found gives an empty version.
  shared_library::library lib{soname};
  using version_function = const char*();
  auto* version = lib.function<version_function>(function);
  return text_or_empty(version ? version() : nullptr);
}

}  // namespace

const std::vector<name_value>& build_info() {
  static const std::vector<name_value> info = {
      {"build-date", build_date()},
      {"build-commit", ZELVAR_BUILD_COMMIT},
      {"build-compiler", compiler_version()},
  };
  return info;
}

const std::vector<name_value>& library_versions() {
  // Filled once, on the first call, which is when the tiff, cairo and pixman libraries are opened;
  // later calls return the same list. A new entry must respect the order promised in the header.
  static const std::vector<name_value> versions = {
      {"libxml", libxml_version()},
      {"freetype", freetype_version()},
      {"fontconfig", ""},
      {"tifflib", version_from(ZELVAR_SONAME_TIFF, "TIFFGetVersion")},
      {"libpng", text_or_empty(png_get_copyright(nullptr))},
      {"libwebp", webp_version()},
      {"zlib", text_or_empty(zlibVersion())},
      {"libgif", " " + dotted(GIFLIB_MAJOR, GIFLIB_MINOR, GIFLIB_RELEASE)},
      {"libjpeg", std::to_string(JPEG_LIB_VERSION)},
      {"cairo", version_from(ZELVAR_SONAME_CAIRO, "cairo_version_string")},
      {"pixman", version_from(ZELVAR_SONAME_PIXMAN, "pixman_version_string")},
      {"curl", curl_version()},
      {"libthai", std::string(libthai_version)},
      {"datrie", std::string(datrie_version)},
      {"lcms", lcms_version()},
      {"mimalloc", ""},
  };
  return versions;
}

std::string library_version(std::string_view name) {
  // An empty result can mean an unknown name or a listed library without a version, such as
  // "fontconfig"; the caller cannot tell them apart.
  for (const auto& [n, v] : library_versions())
    if (n == name) return v;
  return "";
}

std::string version_text() { return product::version_text(); }

std::string user_agent() {
  return std::string(product_name) + "/" + std::string(version_number) + " (" +
         std::string(web_address) + ")";
}

std::string curl_version() {
  const curl_version_info_data* info = curl::version_info();
  if (!info || !info->version) return "error retrieving version number";
  std::string text = info->version;
  // The TLS part is left out when libcurl reports none, so no empty parentheses appear.
  if (info->ssl_version && *info->ssl_version) text += std::string(" (") + info->ssl_version + ")";
  return text;
}

std::vector<std::string> curl_protocols() {
  std::vector<std::string> out;
  const curl_version_info_data* info = curl::version_info();
  if (!info || !info->protocols) return out;
  // libcurl ends the list with a null pointer and gives no count.
  for (const char* const* p = info->protocols; *p; ++p) out.emplace_back(*p);
  return out;
}

std::vector<std::string> curl_features() {
  std::vector<std::string> out;
  const curl_version_info_data* info = curl::version_info();
#if LIBCURL_VERSION_NUM >= 0x075700  // feature names arrived in 7.87.0
  // The preprocessor test covers the headers compiled against, the age test the libcurl that is
  // running. An older library's record does not have this field, so the age must be tested before
  // the field is read.
  if (info && info->age >= CURLVERSION_ELEVENTH && info->feature_names)
    for (const char* const* p = info->feature_names; *p; ++p) out.emplace_back(*p);
#else
  (void)info;
#endif
  return out;
}

std::string webp_version() {
  const int v = WebPGetDecoderVersion();
  // Each part takes eight bits: 0x010203 becomes "1.2.3".
  return dotted((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

// Unlike the list in library_versions, the result is not kept, so each call opens the library
// again.
std::string aom_version() { return version_from(ZELVAR_SONAME_AOM, "aom_codec_version_str"); }

std::string avif_version() { return version_from(ZELVAR_SONAME_AVIF, "avifVersion"); }

}  // namespace zelvar::constants
