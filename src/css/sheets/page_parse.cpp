// @page rules: page selectors with their classes, the page block with its
// declarations and margin-box rules, and their filing.
#include <algorithm>
#include <array>
#include <set>

#include "base/keyword.h"
#include "css/select/parse_selector.h"
#include "css/sheets/sheet.h"

namespace zelvar::css::parser {

using css_lexer::kind;
using css_lexer::token;
namespace msg = warnings::msg;
namespace ctx = warnings::ctx;

// Looks the name up by binary search, comparing exact bytes. A name outside the table, the empty
// one included, gives nullopt. Short forms share a region with a full name: "top" and "top-center"
// both give top_center, "left" and "left-middle" both give left_middle.
std::optional<page::region> margin_box_region(std::string_view name) {
  using page::region;
  // The search needs this table in ascending byte order; an entry out of place could become
  // unfindable without a compile error. The hyphen sorts before letters, so "left-top" stands
  // before "leftnote". An array size larger than the list would leave empty names at the end and
  // break the order.
  static constexpr std::array<std::pair<std::string_view, region>, 29> names = {{
      {"bottom", region::bottom_center},
      {"bottom-center", region::bottom_center},
      {"bottom-left", region::bottom_left},
      {"bottom-left-corner", region::bottom_left_corner},
      {"bottom-right", region::bottom_right},
      {"bottom-right-corner", region::bottom_right_corner},
      {"footnote", region::footnotes},
      {"footnotes", region::footnotes},
      {"left", region::left_middle},
      {"left-bottom", region::left_bottom},
      {"left-middle", region::left_middle},
      {"left-top", region::left_top},
      {"leftnote", region::leftnotes},
      {"leftnotes", region::leftnotes},
      {"page-float-bottom", region::page_float_bottom},
      {"page-float-top", region::page_float_top},
      {"right", region::right_middle},
      {"right-bottom", region::right_bottom},
      {"right-middle", region::right_middle},
      {"right-top", region::right_top},
      {"rightnote", region::rightnotes},
      {"rightnotes", region::rightnotes},
      {"top", region::top_center},
      {"top-center", region::top_center},
      {"top-left", region::top_left},
      {"top-left-corner", region::top_left_corner},
      {"top-right", region::top_right},
      {"top-right-corner", region::top_right_corner},
      {"zelvar-overlay", region::zelvar_overlay},
  }};
  auto it = std::lower_bound(names.begin(), names.end(), name, [](const auto& e, std::string_view n) { return e.first < n; });
  // lower_bound gives the first name not less than the one sought, which may be another name:
  // "foot" lands on "footnote". Equality must therefore be tested.
  if (it == names.end() || it->first != name) return std::nullopt;
  return it->second;
}

// Expects a name already in lower case. "first" becomes nth_page{1}, so `:first` and `:nth(1)`
// compare equal and lead to the same map entry.
std::optional<page::page_class> lookup_page_class(std::string_view lower_name) {
  if (lower_name == "blank") return page::cls::blank_page{};
  if (lower_name == "first") return page::cls::nth_page{1};
  if (lower_name == "left") return page::cls::left_page{};
  if (lower_name == "recto") return page::cls::recto_page{};
  if (lower_name == "right") return page::cls::right_page{};
  if (lower_name == "verso") return page::cls::verso_page{};
  return std::nullopt;
}

namespace {

// Classes keep their first appearance; the set of those seen keeps a
// selector with a hundred thousand :nth() classes linear.
void add_page_class(std::vector<page::page_class>& classes, std::set<page::page_class>& seen, page::page_class c) {
  // A repeated class is dropped, so it counts once in the specificity: `:first:nth(1)` gives (0,
  // 1, 0), not (0, 2, 0). The set takes a copy before `c` is moved into the list.
  if (seen.insert(c).second) classes.push_back(std::move(c));
}

// The offending token is handed on to the skip, not dropped, because it may itself be the `;` or
// `{` that the recovery has to see.
token page_selector_error(const info& in, const stop_at& stop, env& e, position& pos, token t) {
  add_warning_at_line(in, pos.ln, msg::parse_error{ctx::page_selector{}, warnings::at_token{t}}, e);
  return skip_at_rule(in, pos, stop, std::move(t));
}

// One at-rule inside an @page block.
token parse_margin_box_rule(const info& in, env& e, css::index& index, std::vector<page::margin_box>& boxes,
                            position& pos, const std::string& name) {
  // For the skips below, this stop stands for the `}` of the enclosing page block, so a broken
  // margin box cannot swallow the rest of the sheet.
  const stop_at inner = stop_at_close_brace{in_block_type::in_decl_block};
  if (auto r = margin_box_region(name)) {
    token c = next_nonspace_token(in, pos);
    if (c.kind == kind::open_brace) {
      declarations decls;
      token next = parse_declaration_block(in, inner, index, decls, e.warnings, pos, next_nonspace_token(in, pos));
      // A box without declarations is not recorded, so it neither creates a region nor makes an
      // existing one more recent.
      if (!decls.empty()) boxes.push_back(page::margin_box{*r, std::move(decls)});
      return next;
    }
    // These tokens end the rule before any block. They go back unconsumed: parse_page_block steps
    // over a `;` and stops at the other two.
    if (c.kind == kind::eof || c.kind == kind::semicolon || c.kind == kind::close_brace) {
      add_warning_at_line(in, pos.ln, msg::missing_region_declarations{name}, e);
      return c;
    }
    add_warning_at_line(in, pos.ln, msg::parse_error{ctx::page_region{name}, warnings::at_token{c}}, e);
    return skip_at_rule(in, pos, inner, std::move(c));
  }
  // A name with a leading hyphen is skipped without a warning; any other unknown name is reported,
  // then skipped in the same way.
  if (!name.starts_with("-")) add_warning_at_line(in, pos.ln, msg::unknown_page_region{name}, e);
  return skip_at_rule(in, pos, inner, next_nonspace_token(in, pos));
}

// Sorts once, before the selectors are walked, so a rule with many selectors does not sort its
// lists again for each. The boxes come by value because they are sorted in place.
void store_page_rule(const std::vector<page::page>& selectors, const declarations& decls,
                     std::vector<page::margin_box> boxes, env& e) {
  const declarations sorted = sort_declarations(decls);
  for (auto& b : boxes) b.decls = sort_declarations(b.decls);
  for (const auto& s : selectors) page::add_page_rule(s, e.pages, sorted, boxes);
}

// The inside of the block, up to its `}` or the end of input (returned
// unconsumed).
token parse_page_block(const info& in, env& e, css::index& index, const std::vector<page::page>& selectors,
                       position& pos, token t) {
  const stop_at inner = stop_at_close_brace{in_block_type::in_decl_block};
  declarations decls;
  std::vector<page::margin_box> boxes;
  // On entry to a turn, `t` is the first token not yet handled, and each branch leaves the next
  // such token in it. Separators need no state: any run of `;` is stepped over one at a time.
  for (;;) {
    if (t.kind == kind::eof || t.kind == kind::close_brace) break;
    if (t.kind == kind::semicolon) {
      t = next_nonspace_token(in, pos);
    } else if (t.kind == kind::ident) {
      // No silent names here: a page has no vendor hacks to hide.
      const std::string name = std::move(t.text);
      token c = next_nonspace_token(in, pos);
      if (c.kind == kind::colon) {
        t = parse_declaration(in, inner, index, decls, e.warnings, pos, name);
      } else {
        // `c` has been read but not used, so it goes to the skip, which can then notice that it
        // already ends the declaration.
        add_warning_at_line(in, pos.ln, msg::missing_colon{name}, e);
        t = skip_declaration(in, pos, inner, c);
      }
    } else if (t.kind == kind::at) {
      const std::string name = std::move(t.text);
      t = parse_margin_box_rule(in, e, index, boxes, pos, name);
    } else {
      add_warning_at_line(in, pos.ln, msg::parse_error{ctx::page_declaration{}, warnings::at_token{t}}, e);
      t = skip_declaration(in, pos, inner, t);
    }
  }
  // Filing waits for the end of the loop so that declarations before and after a margin box go in
  // as one list. It also happens at the end of input, so an unclosed block keeps what was read.
  store_page_rule(selectors, decls, std::move(boxes), e);
  return t;
}

}  // namespace

// Works as a loop over one token of lookahead, collecting selectors until `{`. Nothing is filed
// before the block has been read, so an error in one selector drops the whole rule: `@page a,
// :nth(odd) {...}` files nothing for `a` either. The result is the first token after the rule, or
// the closing token that belongs to the caller.
token parse_page_rule(const info& in, const stop_at& stop, env& e, position& pos, std::string_view) {
  const bool brace_stop = std::holds_alternative<stop_at_close_brace>(stop);
  std::vector<page::page> selectors;
  page::page current;
  std::set<page::page_class> seen;
  // Resets both the selector, which a comma has just moved from, and the set of seen classes,
  // since duplicates count within one selector: in `a:left, b:left` both keep their class.
  auto start_selector = [&]() {
    current = page::page{};
    seen.clear();
    token t = next_nonspace_token(in, pos);
    if (t.kind == kind::ident) {
      current.name = page::page_named{std::move(t.text)};
      t = next_nonspace_token(in, pos);
    }
    return t;
  };
  token t = start_selector();
  for (;;) {
    switch (t.kind) {
      case kind::colon: {
        token u = read_token(in, pos);
        if (u.kind == kind::ident) {
          const std::string lower = keyword::ascii_lower(u.text);
          if (auto c = lookup_page_class(lower)) {
            add_page_class(current.classes, seen, *c);
            // Reads with spaces kept, so that a gap after a class reaches the space case below.
            t = read_token(in, pos);
            continue;
          }
          if (!u.text.starts_with("-")) add_warning_at_line(in, pos.ln, msg::unknown_page_class{u.text}, e);
          return skip_at_rule(in, pos, stop, next_nonspace_token(in, pos));
        }
        if (u.kind == kind::function && u.text == "nth") {
          token a = next_nonspace_token(in, pos);
          // The argument must be a plain integer. Its range is not checked: `:nth(0)` parses, and
          // matches a page whose ordinal is 0.
          if (a.kind != kind::number || !std::holds_alternative<std::int64_t>(a.num))
            return bad_function_argument(in, stop, e, pos, true, "nth", std::move(a));
          const std::int64_t n = std::get<std::int64_t>(a.num);
          token close = next_nonspace_token(in, pos);
          if (close.kind != kind::close_paren)
            return bad_function_argument(in, stop, e, pos, true, "nth", std::move(close));
          add_page_class(current.classes, seen, page::cls::nth_page{n});
          t = read_token(in, pos);
          continue;
        }
        if (u.kind == kind::function) {
          if (!u.text.starts_with("-")) add_warning_at_line(in, pos.ln, msg::unknown_page_class_func{u.text}, e);
          // The argument list is passed over first, so that the skip of the rule starts outside
          // the parentheses.
          skip_to_close(in, pos, kind::close_paren);
          return skip_at_rule(in, pos, stop, next_nonspace_token(in, pos));
        }
        const token colon = css_lexer::make(kind::colon);
        if (u.kind == kind::space) {
          add_warning_at_line(in, pos.ln, msg::parse_error{ctx::page_selector{}, warnings::after_token{colon}}, e);
          return skip_at_rule(in, pos, stop, next_nonspace_token(in, pos));
        }
        // A `}` that closes the enclosing block is returned for the caller to handle; skipping
        // from it would run into what follows that block.
        if (u.kind == kind::eof || (u.kind == kind::close_brace && brace_stop)) {
          add_warning_at_line(in, pos.ln, msg::parse_error{ctx::page_selector{}, warnings::after_token{colon}}, e);
          return u;
        }
        // `;` and `{` end the statement through the skip as well.
        return page_selector_error(in, stop, e, pos, std::move(u));
      }
      case kind::comma:
        selectors.push_back(std::move(current));
        t = start_selector();
        continue;
      case kind::open_brace: {
        selectors.push_back(std::move(current));
        // The block counts on from the environment's index, and the result is written back so that
        // later rules continue after it.
        css::index index = e.index;
        parse_page_block(in, e, index, selectors, pos, next_nonspace_token(in, pos));
        e.index = index;
        // The block parser left its `}` unconsumed, so its result is ignored and reading goes on
        // behind the brace.
        return next_nonspace_token(in, pos);
      }
      case kind::semicolon:
        add_warning_at_line(in, pos.ln, msg::missing_page_declarations{}, e);
        return next_nonspace_token(in, pos);
      case kind::close_brace:
        if (brace_stop) {
          add_warning_at_line(in, pos.ln, msg::missing_page_declarations{}, e);
          return t;
        }
        return page_selector_error(in, stop, e, pos, std::move(t));
      // Reached after a class, as the other reads drop spaces. A space may come before a token
      // that ends the selector, as in `:left , :right`, but `:left :right` is an error.
      case kind::space: {
        token t2 = next_nonspace_token(in, pos);
        if (t2.kind == kind::comma || t2.kind == kind::open_brace || t2.kind == kind::semicolon ||
            (t2.kind == kind::close_brace && brace_stop)) {
          t = std::move(t2);
          continue;
        }
        return page_selector_error(in, stop, e, pos, std::move(t2));
      }
      default:
        return page_selector_error(in, stop, e, pos, std::move(t));
    }
  }
}

}  // namespace zelvar::css::parser
