// fuzz-libs: zelvar_pack_breakers zelvar_pack_totalfit
// Random paragraphs through the line breakers, line after line, in every
// area width the input asks for: first fit, best fit ragged and best fit
// justified; and whole, through total fit, justified and ragged. No breaker
// may crash, raise an internal error or loop; the words of the lines and of
// what is left, joined, must be the paragraph's, in order (overflow-wrap
// cuts keep every grapheme).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "../tests/pack/breakers/breakers_fixture.h"
#include "../tests/pack/totalfit/fixture.h"
#include "pack/breakers/best_fit.h"
#include "pack/breakers/first_fit.h"
#include "pack/totalfit/total_fit.h"

namespace {

using namespace zelvar;
using namespace zelvar::test::items;
namespace kn = pack::knuth;

css::style::style_ptr style_for(std::uint8_t b) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = *s->text;
  if (b & 1) t.overflow_wrap = css::text::overflow_wrap::break_word;
  if (b & 2) t.text_align_all = css::text::text_align::justify;
  s->text = std::make_shared<const css::text::text_props>(t);
  return s;
}

// One item per input byte pair: the first byte picks the kind, the second a
// size or a letter.
std::vector<kn::knuth> decode(const std::uint8_t* data, std::size_t size, const css::style::style_ptr& st) {
  std::vector<kn::knuth> v;
  char letter = 'a';
  for (std::size_t i = 0; i + 1 < size && v.size() < 4000; i += 2) {
    std::uint8_t kind = data[i] % 14, arg = data[i + 1];
    switch (kind) {
      case 0:
      case 1:
      case 2: {
        std::string w(1 + arg % 12, letter);
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        v.push_back(word(w, 1 + arg % 9, st));
        break;
      }
      case 3:
      case 4: v.push_back(glue(arg % 7, (arg % 5) * 0.5, (arg % 3) * 0.5)); break;
      case 5: v.push_back(zwsp()); break;
      case 6: v.push_back(soft(arg % 6, arg)); break;
      case 7: v.push_back(hard(arg % 50)); break;
      case 8: v.push_back(forced(arg & 1 ? css::text::zelvar_forced_breaks::full : css::text::zelvar_forced_breaks::short_)); break;
      case 9: v.push_back(zelvar::test::items::open(arg % 4, st)); break;
      case 10: v.push_back(zelvar::test::items::close(arg % 4)); break;
      case 11: v.push_back(kn::knuth_alt::prohibited_break{}); break;
      case 12: v.push_back(kn::knuth_alt::glue{kn::glue_alt::wrap_opportunity{}, 0}); break;
      case 13: {
        auto floated = [](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; };
        auto absolute = [](css::style::style& s) { s.position = css::box::position_absolute{}; };
        auto bs = arg & 1 ? style_with(floated) : style_with(absolute);
        v.push_back(kn::make_box(kn::box_alt::inline_block{static_cast<double>(arg % 40), {}, bs, {}}));
        break;
      }
    }
  }
  v.push_back(forced());
  return v;
}

[[noreturn]] void fail(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

template <class Breaker>
void run(const kn::items& para, double width, Breaker breaker) {
  std::string want = text_of(para), got;
  kn::items rest = para;
  // An overflow-wrap cut can leave one grapheme a line, so the bound counts
  // letters as well as items.
  std::size_t limit = para.size() * 4 + want.size() + 16;
  for (std::size_t lines = 0; !rest.empty(); ++lines) {
    if (lines > limit) fail("line_breakers: no progress");
    auto out = breaker(rest, width);
    if (!out.result) break;
    if (out.result->line) got += text_of(out.result->line->line);
    if (!out.result->line && out.remaining == rest) break;
    rest = out.remaining;
  }
  got += text_of(rest);
  if (got != want) fail("line_breakers: the lines' words are not the paragraph's");
}

// Total fit breaks the paragraph whole, on the test font's item operations
// (no hyphenation, no overflow cut); what its lines leave is the rest of the
// items it worked on.
void run_total_fit(const kn::items& para, double width, bool justify) {
  namespace tt = zelvar::test::totalfit;
  auto a = tt::args_for(tt::para_style(justify), kn::to_vector(para), width);
  const auto r = pack::total_fit::total_fit_from(tt::measured_ops(), a, 0, 0);
  std::string got;
  std::int64_t end = 0;
  for (const auto& l : r.lines) {
    got += text_of(l.line_content);
    end = l.end_index;
  }
  kn::items rest = r.worked_on;
  for (std::int64_t i = 0; i < end && !rest.empty(); ++i) rest = rest.tail();
  got += text_of(rest);
  if (got != text_of(para)) fail("line_breakers: total fit's words are not the paragraph's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto st = style_for(data[0]);
  double width = 5 + data[1] % 120;
  kn::items para = list(decode(data + 2, size - 2, st));
  try {
    zelvar::test::breakers::bench b;
    run(para, width, [&](const kn::items& rest, double w) {
      pack::first_fit::line_args a;
      a.container_width = w;
      a.hyphenate = false;
      return pack::first_fit::first_fit_line_with(b.sv, a, rest, pack::page_info{},
                                                  zelvar::test::breakers::area_of(w));
    });
    for (bool justify : {false, true}) {
      pack::best_fit::services sv{b.sv, {}};
      run(para, width, [&](const kn::items& rest, double w) {
        pack::best_fit::line_args a;
        a.style = justify ? style_for(data[0] | 2) : style_for(data[0] & ~2);
        a.goal = pack::best_fit::badness::style_goal_params(*a.style);
        a.n = 2;
        a.container_width = w;
        // Too low for look-ahead: the search itself runs.
        auto low = pack::areas::from_area(pack::areas::area{10, 0, 0, w});
        return pack::best_fit::best_fit_line_with(sv, a, rest, std::nullopt, pack::page_info{}, low).out;
      });
    }
    for (bool justify : {false, true}) run_total_fit(para, width, justify);
  } catch (const std::exception& e) {
    fail(e.what());
  }
  return 0;
}
