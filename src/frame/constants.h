#pragma once
// The product's name and version, the build information, the versions of
// the libraries built in, and the texts made from them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/product.h"

namespace zelvar::constants {

// The name, version and web address live with the foundations, where the
// PDF writer reads them too.
using product::product_name;
using product::version_number;
using product::web_address;
extern const std::string_view legal_notice;

// Major versions in the file names of the two libraries loaded at run time,
// and their full versions.
extern const std::string_view libthai_major_version;
extern const std::string_view datrie_major_version;
extern const std::string_view libthai_version;
extern const std::string_view datrie_version;

using name_value = std::pair<std::string, std::string>;

// "build-date", "build-commit" and "build-compiler", in this order.
const std::vector<name_value>& build_info();

// The sixteen libraries in the order a capture stores them, each with the
// version of the copy built in (empty for the libraries not part of the
// program).
const std::vector<name_value>& library_versions();

// "Zelvar 0.1.0".
std::string version_text();
// "Zelvar/0.1.0 (<web address>)".
std::string user_agent();

// libcurl's version, with its TLS library in parentheses.
std::string curl_version();
// The WebP decoder's version as "major.minor.revision".
std::string webp_version();

}  // namespace zelvar::constants

namespace zelvar::constants {

// The entry of `library_versions` with that name; empty when there is none.
std::string library_version(std::string_view name);

// Versions of the image codecs that the credits name beside the sixteen.
std::string aom_version();
std::string avif_version();

// The protocols and feature names libcurl reports.
std::vector<std::string> curl_protocols();
std::vector<std::string> curl_features();

}  // namespace zelvar::constants
