// fuzz-libs: zelvar_css_sheets
// A media query list from arbitrary text, as a media attribute hands it in,
// evaluated against print and screen media with and without scripts; and
// the same text as an @supports condition. No input may crash, hang, throw
// or run the stack out, and evaluation is a pure function: a second run
// gives the same answer and the same warnings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "css/media/supports.h"
#include "css/sheets/sheet.h"

namespace cp = zelvar::css::parser;
namespace md = zelvar::css::media;
namespace loc = zelvar::resource::locator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto base = loc::parse_absolute("file:///doc.html");
  const zelvar::log::source_file source = zelvar::log::filename_tag{"doc.html", "[media]"};

  for (const auto* type : {"print", "screen"}) {
    for (bool scripts : {false, true}) {
      cp::env e = cp::new_env(md::default_media_params(type, scripts));
      const auto queries = cp::parse_media_list(base, source, text, e);
      const std::size_t parsed = e.warnings.size();
      const bool first = md::evaluate_media_queries(source, e.media, queries, e.warnings);
      zelvar::css::warnings::warnings again;
      const bool second = md::evaluate_media_queries(source, e.media, queries, again);
      if (first != second) __builtin_trap();
      if (again.size() != e.warnings.size() - parsed) __builtin_trap();
      for (const auto& q : queries) {
        const auto t = md::evaluate_media_feature(source, e.media, q.mq_condition);
        if ((t.k == md::mq_truth::kind::mq_invalid) == t.invalid_warnings.empty()) __builtin_trap();
      }
    }
  }

  const cp::info in = cp::make_info(zelvar::css::origin::author, base, source, text);
  cp::position pos = cp::start_position(1, cp::string_buffer_hint);
  auto c = zelvar::css::condition::supports::parse_condition(in, cp::stop_at_eof{}, pos, cp::next_nonspace_token(in, pos));
  zelvar::css::warnings::warnings warns;
  (void)zelvar::css::supports::evaluate_condition(c.condition, warns);
  // Only a top-level condition carries a warning.
  if (warns.size() > 1) __builtin_trap();
  return 0;
}
