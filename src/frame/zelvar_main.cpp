#include "frame/zelvar_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "frame/constants.h"
#include "base/io_error.h"

namespace zelvar::zelvar_main {

namespace {

struct help_entry {
  std::string_view column;
  std::vector<std::string_view> lines;
};

struct help_group {
  std::string_view heading;
  std::vector<help_entry> entries;
};

// The documented options, group by group, in print order. Options meant for
// developers and for programs driving the converter are left out on purpose.
const std::vector<help_group>& help_groups() {
  static const std::vector<help_group> groups = {
    {"General Options:",
     {
         {"-h, --help", {"Display usage and options."}},
         {"--version", {"Display version information."}},
         {"--credits", {"Display credits and acknowledgements."}},
     }},
    {"Logging Options:",
     {
         {"-v, --verbose", {"Log informative messages."}},
         {"--debug", {"Log debug messages."}},
         {"--log=FILE", {"Append log messages to a file."}},
         {"--no-warn-css", {"Do not warn about CSS (implies the following)."}},
         {"--no-warn-css-unknown", {"Do not warn about unknown CSS features."}},
         {"--no-warn-css-unsupported ", {"Do not warn about unsupported CSS features."}},
         {"--structured-log=TYPE", {"Enable structured logging on stderr.", "[normal|quiet|progress|buffered]"}},
     }},
    {"Input Options:",
     {
         {"-i, --input=FORMAT", {"Set input format. [xml|html|auto]"}},
         {"-l, --input-list=FILE", {"Read input file list from specified file."}},
         {"--baseurl=URL", {"Specify the base URL of the input document."}},
         {"--remap=URL=DIR", {"Map URL prefix to a local directory."}},
         {"--fileroot=DIR", {"Specify the root directory for absolute filenames", "(deprecated)."}},
         {"--iframes", {"Enable HTML iframes."}},
         {"--xinclude", {"Enable XInclude processing and --xml-external-entities."}},
         {"--xml-external-entities", {"Enable XML external entities (XXE) and external DTDs."}},
         {"--no-local-files", {"Disable access to local files."}},
     }},
    {"Network Options:",
     {
         {"--no-network", {"Disable network access (prevents HTTP downloads)."}},
         {"--auth-user=USER", {"Specify username for HTTP authentication."}},
         {"--auth-password=PASS", {"Specify password for HTTP authentication."}},
         {"--auth-server=SERVER", {"Only send USER:PASS to this server."}},
         {"--auth-scheme=SCHEME", {"Only send USER:PASS for this scheme. [http|https]"}},
         {"--auth-method=METHODS", {"Specify HTTP authentication methods.", "[basic,digest,ntlm,negotiate]"}},
         {"--auth=URL", {"Specify URL with user:pass@server for", "authentication."}},
         {"--no-auth-preemptive", {"Do not authenticate with named servers until", "asked."}},
         {"--http-proxy=PROXY", {"Specify the HTTP proxy server."}},
         {"--http-timeout=SEC", {"Specify the HTTP timeout in seconds."}},
         {"--cookie=COOKIE", {"Specify a Set-Cookie header value."}},
         {"--cookie-file=FILE", {"Specify a file containing HTTP cookies."}},
         {"--ssl-cacert=FILE", {"Specify an SSL CA certificate file."}},
         {"--ssl-capath=PATH", {"Specify an SSL CA certificate directory."}},
         {"--ssl-cert=FILE", {"Specify an SSL client certificate file."}},
         {"--ssl-cert-type=TYPE", {"Specify the SSL client certificate file type. [pem,der]"}},
         {"--ssl-key=FILE", {"Specify an SSL private key file."}},
         {"--ssl-key-type=TYPE", {"Specify the SSL private key file type. [pem,der]"}},
         {"--ssl-key-password=PASS", {"Specify passphrase for the private key."}},
         {"--ssl-version=VERSION", {"Specify an SSL/TLS version to use."}},
         {"--insecure", {"Disable SSL verification (not recommended)."}},
         {"--ssl-no-revoke", {"Disable certificate revocation checks (Windows)."}},
         {"--ssl-revoke-best-effort", {"Ignore missing/offline CRL distribution points (Windows)."}},
         {"--no-redirects", {"Do not follow HTTP/HTTPS redirects."}},
         {"--no-parallel-downloads", {"Disable parallel downloads."}},
     }},
    {"JavaScript Options:",
     {
         {"-j, --javascript", {"Enable JavaScript in HTML documents."}},
         {"--script=FILE", {"Run an external script."}},
         {"--max-passes=NUM", {"Maximum number of times that JavaScript may", "modify the document and repeat layout."}},
     }},
    {"CSS Options:",
     {
         {"-s, --style=FILE", {"Apply an external style sheet."}},
         {"--media=MEDIA", {"Specify the media type (eg. print, screen)."}},
         {"--page-size=SIZE", {"Specify the page size (eg. A4)."}},
         {"--page-margin=MARGIN", {"Specify the page margin (eg. 20mm)."}},
         {"--no-author-style", {"Ignore author style sheets."}},
         {"--no-default-style", {"Ignore default style sheets."}},
     }},
    {"PDF Output Options:",
     {
         {"-o, --output=FILE", {"Specify the output PDF filename."}},
         {"--pdf-profile=PROFILE", {"Specify the PDF profile to use."}},
         {"--pdf-output-intent=ICC", {"Specify the output intent ICC profile."}},
         {"--pdf-script=FILE", {"Include an AcroJS script to run when the PDF is opened."}},
         {"--pdf-event-script=EVENT:FILE", {"Include an AcroJS script to run on a specific event.", "[will-close, will-save, did-save, will-print, did-print]"}},
         {"--attach=FILE", {"Attach a file to the PDF."}},
         {"--tagged-pdf", {"Produce tagged PDF."}},
         {"--pdf-forms", {"Enable generation of interactive form fields by default."}},
         {"--no-artificial-fonts", {"Disable synthesis of missing bold/italic fonts."}},
         {"--no-embed-fonts", {"Disable font embedding in PDF output."}},
         {"--no-subset-fonts", {"Disable font subsetting in PDF output."}},
         {"--force-identity-encoding", {"Use identity encoding for all fonts."}},
         {"--no-compress", {"Disable compression of PDF output."}},
         {"--no-object-streams", {"Disable use of PDF object streams."}},
         {"--convert-colors", {"Convert colors to output intent color space."}},
         {"--fallback-cmyk-profile=ICC", {"Set fallback ICC profile for uncalibrated CMYK."}},
     }},
    {"PDF Metadata Options:",
     {
         {"--pdf-lang=LANG", {"Specify the primary language."}},
         {"--pdf-xmp=FILE", {"Include an XMP metadata file in the PDF."}},
         {"--pdf-title=TITLE", {"Set PDF document title."}},
         {"--pdf-subject=SUBJECT", {"Set PDF document subject."}},
         {"--pdf-author=AUTHOR", {"Set PDF document author."}},
         {"--pdf-keywords=KEYWORDS", {"Set PDF document keywords."}},
         {"--pdf-creator=CREATOR", {"Set PDF document creator."}},
     }},
    {"PDF Encryption Options:",
     {
         {"--encrypt", {"Encrypt PDF output."}},
         {"--key-bits=NUM", {"Set encryption key size [40|128]."}},
         {"--user-password=PASS", {"Set PDF user password."}},
         {"--owner-password=PASS", {"Set PDF owner password."}},
         {"--disallow-print", {"Disallow printing of PDF output."}},
         {"--disallow-modify", {"Disallow modification of PDF output."}},
         {"--disallow-copy", {"Disallow copying from PDF output."}},
         {"--disallow-annotate", {"Disallow annotation of PDF output."}},
         {"--allow-copy-for-accessibility", {"Allow copying content for accessibility."}},
         {"--allow-assembly", {"Allow document assembly."}},
     }},
    {"Raster Output Options:",
     {
         {"--raster-output=TEMPLATE", {"Enable raster output."}},
         {"--raster-format=FORMAT", {"Set raster output format. [auto|png|jpeg]"}},
         {"--raster-jpeg-quality=NUM", {"Set quality for raster JPEG output."}},
         {"--raster-pages=PAGE", {"Set range of pages to rasterise. [all|first|NUM]"}},
         {"--raster-dpi=DPI", {"Set resolution of raster output."}},
         {"--raster-background=COLOR", {"Set background color. [white|transparent]"}},
         {"--raster-threads=NUM", {"Set number of threads for raster output."}},
     }},
    {"Fail-Safe Options:",
     {
         {"--fail-safe", {"Set all of the following fail-safe options."}},
         {"--fail-dropped-content", {"Fail if any content is dropped."}},
         {"--fail-missing-resources", {"Fail if any resources cannot be loaded."}},
         {"--fail-missing-glyphs", {"Fail if glyphs cannot be found for any characters."}},
         {"--fail-stripped-transparency", {"Fail if any transparency is stripped."}},
         {"--fail-pdf-profile-error", {"Fail if unable to comply with the PDF profile."}},
         {"--fail-pdf-tag-error", {"Fail if there are problems tagging the PDF."}},
     }},
    {"Utility Options:",
     {
         {"--scanfonts FILES...", {"Scan font files and create a CSS file."}},
         {"--control", {"Communicate via the control interface."}},
     }},
  };
  return groups;
}

constexpr std::size_t help_column = 30;

std::string trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// A library's own multi-line version text, one stripped line after another,
// without empty lines.
std::string tidy_lines(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string line = trim(text.substr(0, nl));
    if (!line.empty()) out += line + "\n";
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::string words_line(std::string_view label, const std::vector<std::string>& words) {
  std::string line(label);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += " ";
    line += words[i];
  }
  return line + "\n";
}

// One credits block: the heading line, the notice lines, an empty line.
std::string block(std::string heading, const std::vector<std::string_view>& notices) {
  std::string out = heading + "\n";
  for (auto n : notices) out += std::string(n) + "\n";
  return out + "\n";
}

}  // namespace

std::string usage_text() {
  return "Usage:\n"
         "  zelvar [OPTIONS] doc.html              Convert doc.html to doc.pdf\n"
         "  zelvar [OPTIONS] doc.html -o out.pdf   Convert doc.html to out.pdf\n"
         "  zelvar [OPTIONS] FILES... -o out.pdf   Combine multiple files to out.pdf\n"
         "\n";
}

std::string usage_hint_text() { return usage_text() + std::string(try_help_text) + "\n\n"; }

std::string help_line_text(std::string_view text) {
  return std::string(help_column, ' ') + std::string(text) + "\n";
}

std::string option_help_text(std::string_view column, const std::vector<std::string_view>& lines) {
  std::string out = "  " + std::string(column);
  const std::size_t used = 2 + column.size();
  out += std::string(used < help_column ? help_column - used : 1, ' ');
  if (!lines.empty()) out += std::string(lines.front());
  out += "\n";
  for (std::size_t i = 1; i < lines.size(); ++i) out += help_line_text(lines[i]);
  return out;
}

std::string help_text() {
  std::string out = usage_text();
  for (const auto& group : help_groups()) {
    out += std::string(group.heading) + "\n";
    for (const auto& entry : group.entries) out += option_help_text(entry.column, entry.lines);
    out += "\n";
  }
  out += "For more information, visit " + std::string(constants::web_address) + "\n\n";
  return out;
}

std::string version_text(bool debug) {
  std::string out = constants::version_text() + "\n" + std::string(constants::legal_notice) + "\n";
  if (debug)
    for (const auto& [name, value] : constants::build_info()) out += name + ": " + value + "\n";
  return out;
}

std::string credits_text() {
  using constants::library_version;
  std::string out = "Zelvar uses the following open source libraries:\n\n";
  out += block("aom " + constants::aom_version(),
               {"AV1 codec library of the Alliance for Open Media, used under the BSD 2-Clause License.",
                "https://aomedia.org/"});
  out += block("cairo " + library_version("cairo"),
               {"2D graphics library, used under the GNU Lesser General Public License 2.1.",
                "https://www.cairographics.org/"});
  {
    std::string curl = "libcurl " + constants::curl_version() + "\n";
    curl += "URL transfer library, used under the curl license.\n";
    curl += "https://curl.se/\n";
    curl += words_line("Protocols: ", constants::curl_protocols());
    curl += words_line("Features: ", constants::curl_features());
    curl += "This product includes software developed by the OpenSSL Project\n";
    curl += "for use in the OpenSSL Toolkit (http://www.openssl.org/)\n";
    out += curl + "\n";
  }
  out += block("Fontconfig " + library_version("fontconfig"),
               {"Font configuration library, used under its MIT-style license.",
                "https://www.freedesktop.org/wiki/Software/fontconfig/"});
  out += block("FreeType " + library_version("freetype"),
               {"Portions of this software are copyright The FreeType Project (www.freetype.org).",
                "All rights reserved."});
  out += block("GIFLIB" + library_version("libgif"),
               {"GIF decoding library, used under the MIT License.",
                "https://giflib.sourceforge.net/"});
  out += block("Little CMS " + library_version("lcms"),
               {"Colour management engine, used under the MIT License.",
                "https://www.littlecms.com/"});
  out += block("libavif " + constants::avif_version(),
               {"AVIF decoding library, used under the BSD 2-Clause License.",
                "https://github.com/AOMediaCodec/libavif"});
  out += block("libdatrie " + library_version("datrie"),
               {"The datrie library is used under the terms of the LGPL.",
                "See doc/contrib/libdatrie/COPYING-libdatrie"});
  out += block("hunspell",
               {"Spell checking library, used under the GNU Lesser General Public License.",
                "https://hunspell.github.io/"});
  out += block("libjpeg / libjpeg-turbo " + library_version("libjpeg"),
               {"This software is based in part on the work of the Independent JPEG Group"});
  out += tidy_lines(library_version("libpng")) + "\n";
  out += block("libthai " + library_version("libthai"),
               {"The libthai library is used under the terms of the LGPL.",
                "See doc/contrib/libthai/COPYING"});
  out += tidy_lines(library_version("tifflib")) + "\n";
  out += block("libwebp " + library_version("libwebp"),
               {"WebP decoding library, used under the BSD 3-Clause License.",
                "https://developers.google.com/speed/webp"});
  out += block("libxml " + library_version("libxml"),
               {"XML parsing library, used under the MIT License.",
                "https://gitlab.gnome.org/GNOME/libxml2"});
  if (!library_version("mimalloc").empty())
    out += block("mimalloc " + library_version("mimalloc"), {"Memory allocator, used under the MIT License."});
  out += block("pixman " + library_version("pixman"),
               {"Pixel manipulation library, used under the MIT License.",
                "https://www.pixman.org/"});
  out += block("zlib " + library_version("zlib"),
               {"Compression library, used under the zlib License.", "https://zlib.net/"});
  return out;
}

void print_text(std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    io_error::raise("error writing to output file: ", errno ? errno : EIO);
}

void print_usage() { print_text(usage_text()); }
void print_help() { print_text(help_text()); }
void print_usage_hint() { print_text(usage_hint_text()); }
void print_version(bool debug) { print_text(version_text(debug)); }
void print_credits() { print_text(credits_text()); }
void print_option_help(std::string_view column, const std::vector<std::string_view>& lines) {
  print_text(option_help_text(column, lines));
}
void print_help_line(std::string_view text) { print_text(help_line_text(text)); }

}  // namespace zelvar::zelvar_main
