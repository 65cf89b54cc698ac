// fuzz-libs: zelvar_frame
// Any argument list must give either a table of values or an error message,
// and the records filled from a table must never fail; the keyword parsers
// must accept any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i)
    if (i == input.size() || input[i] == '\0') {
      args.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  namespace opts = zelvar::zelvar_main::options;
  auto parsed = opts::parse_arguments(args);
  if (parsed) {
    (void)opts::make_metadata(parsed->table);
    (void)opts::make_pdf_options(parsed->table);
    (void)opts::check_raster_options(opts::make_raster_options(parsed->table));
  }
  (void)opts::output_path_for_input(input);
  (void)zelvar::metadata::parse_pdf_profile(input);
  (void)zelvar::metadata::split_keywords(input);
  if (auto dest = zelvar::raster_options::parse_raster_dest(input))
    (void)zelvar::raster_options::real_raster_format(
        *dest, zelvar::raster_options::raster_format::auto_, 92);
  return 0;
}
