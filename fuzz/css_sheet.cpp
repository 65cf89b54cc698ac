// fuzz-libs: zelvar_css_sheets
// Arbitrary bytes through decoding and the sheet parser, the style-attribute
// entry and the warning report. The input is cut at "|||": the first part is
// the sheet, the others are served from memory as job-resource:0, 1, ...
// for its imports (nothing is read from disk or the network). Every
// declaration filed must carry an index below the environment's counter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "css/sheets/sheet.h"
#include "offline_services.h"

namespace {

using namespace zelvar;

using harness = fuzzing::offline_services;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static harness h;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t cut = input.find("|||", from);
    parts.push_back(input.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
    if (cut == std::string_view::npos) break;
    from = cut + 3;
  }
  std::vector<bytes::bytes> served;
  for (std::size_t i = 1; i < parts.size(); ++i) served.push_back(bytes::from_string(parts[i]));
  resource::loader::set_job_resources(h.loader, std::move(served));

  css::parser::env e = css::parser::new_env(css::media::default_media_params("print", false));
  const css::parser::sheet_loader sl{h.g, h.loader};
  const auto base = resource::locator::parse_absolute("job-resource:1000");
  css::parser::decode_and_parse_sheet(sl, css::origin::author, {}, base, "fuzz.css", std::nullopt, parts[0], e);
  for (const auto& [sel, runs] : e.rules)
    for (const auto& d : css::selector::merged_declarations(runs))
      if (d.index < 0 || d.index >= e.index) std::abort();
  css::warnings::report_warnings(h.g, e.warnings);
  (void)log::take_buffered_lines(h.g);

  css::warnings::warnings warns;
  (void)css::parser::parse_style_attribute(css::origin::style_attribute, base, parts[0], warns);
  return 0;
}
