// fuzz-libs: zelvar_resource
// The URL parser in every base mode, the serialiser on its results, and the
// data: URL parser: no input may crash, hang or throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "resource/dataurl.h"
#include "resource/urlspec.h"

namespace us = zelvar::urlspec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const us::url http_base = *us::parse_url("http://h/a/b?q", us::no_base{});
  static const us::url file_base = *us::parse_url("file:///C:/dir/f", us::no_base{});
  const us::maybe_base_url bases[] = {us::no_base{}, us::no_base_parse_relative_url{}, us::have_base{http_base},
                                      us::have_base{file_base}};
  for (const auto& base : bases) {
    auto u = us::parse_url(input, base);
    if (u) {
      const std::string text = us::serialise_url(us::serialise_url_option::include_fragment, *u);
      (void)us::parse_url(text, base);
    }
  }
  (void)zelvar::dataurl::parse_data_url(input);
  return 0;
}
