#include "css/props/value_text.h"

#include <cmath>
#include <type_traits>
#include <variant>

#include "css/props/tostring.h"

namespace zelvar::css::tostring {

namespace {

// Writes each item and joins the texts with `sep`.
template <class List, class F>
std::string join(const List& list, std::string_view sep, F&& write) {
  std::string out;
  bool first = true;
  for (const auto& item : list) {
    if (!first) out += sep;
    first = false;
    out += write(item);
  }
  return out;
}

// A channel from 0 to 1 as the byte it came from: truncated, not rounded.
// Out-of-range and NaN channels are held to 0..255 so the conversion to an
// integer stays defined.
std::string byte_channel(double c) {
  double scaled = c * 255.0;
  if (!(scaled > 0)) return "0";
  if (scaled >= 255) return "255";
  return int_text(static_cast<long long>(scaled));
}

std::string bg_length_text(const box::bg_length& l) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, box::bg_length_length>)
          return length_text(x.value);
        else if constexpr (std::is_same_v<T, box::bg_length_percent>)
          return percent_text(x.value);
        else
          return mixed_text(x.percent, x.length);
      },
      l);
}

std::string position_component_text(const box::bg_position_component& c, std::string_view near,
                                    std::string_view far) {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, box::bg_position_mid>) {
          return "center";
        } else if constexpr (std::is_same_v<T, box::bg_position_length_percent<box::bg_length>>) {
          return bg_length_text(x.offset);
        } else {
          std::string s(std::is_same_v<T, box::bg_position_min<box::bg_length>> ? near : far);
          if (x.offset) s += " " + bg_length_text(*x.offset);
          return s;
        }
      },
      c);
}

std::string_view repeat_keyword(box::repeat_style_component r) {
  switch (r) {
    case box::repeat_style_component::repeat: return "repeat";
    case box::repeat_style_component::space: return "space";
    case box::repeat_style_component::round: return "round";
    case box::repeat_style_component::no_repeat: return "no-repeat";
  }
  return "repeat";
}

std::string gradient_angle_text(const box::gradient_angle& a) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, box::gradient_degrees>) return number_text(x.value) + "deg";
        else if constexpr (std::is_same_v<T, box::gradient_to_top>) return "to top";
        else if constexpr (std::is_same_v<T, box::gradient_to_right>) return "to right";
        else if constexpr (std::is_same_v<T, box::gradient_to_bottom>) return "to bottom";
        else if constexpr (std::is_same_v<T, box::gradient_to_left>) return "to left";
        else if constexpr (std::is_same_v<T, box::gradient_to_top_left>) return "to top left";
        else if constexpr (std::is_same_v<T, box::gradient_to_top_right>) return "to top right";
        else if constexpr (std::is_same_v<T, box::gradient_to_bottom_left>) return "to bottom left";
        else return "to bottom right";
      },
      a);
}

std::string gradient_size_text(const box::gradient_size& s) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, box::gradient_closest_side>) return "closest-side";
        else if constexpr (std::is_same_v<T, box::gradient_farthest_side>) return "farthest-side";
        else if constexpr (std::is_same_v<T, box::gradient_closest_corner>) return "closest-corner";
        else if constexpr (std::is_same_v<T, box::gradient_farthest_corner>) return "farthest-corner";
        else if constexpr (std::is_same_v<T, box::gradient_two<box::bg_length>>)
          return bg_length_text(x.horizontal) + " " + bg_length_text(x.vertical);
        else return bg_length_text(x.radius);
      },
      s);
}

std::string gradient_text(const box::gradient_of<box::css_gradient_type, box::color_stop>& g) {
  std::string s = g.repeating ? "repeating-" : "";
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, box::gradient_linear<box::gradient_angle>>) {
          s += "linear-gradient(" + gradient_angle_text(t.angle);
        } else {
          s += "radial-gradient(" + gradient_size_text(t.size) + " " +
               (t.shape == box::gradient_shape::circle ? "circle" : "ellipse") + " at " +
               background_layer_position_text(t.position);
        }
      },
      g.type);
  for (const auto& stop : g.stops) {
    s += ", " + color_text(stop.color);
    if (stop.position) s += " " + bg_length_text(*stop.position);
  }
  return s + ")";
}

std::string_view page_policy_text(content::page_policy p) {
  switch (p) {
    case content::page_policy::page_policy_first: return "first";
    case content::page_policy::page_policy_first_except: return "first-except";
    case content::page_policy::page_policy_last: return "last";
    case content::page_policy::page_policy_start: return "start";
  }
  return "first";
}

std::string_view glyph_keyword(list_styles::list_style_glyph g) {
  auto name = counter_styles::counter_style_keyword(counter_styles::counter_style::glyph{g});
  return name ? *name : "disc";
}

std::string text_contents_text(const std::vector<content::text_content>& list) {
  return join(list, " ", text_content_text);
}

std::string translation_text(const box::translation_value& t) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, box::translation_percent>) return percent_text(x.value);
        else if constexpr (std::is_same_v<T, box::translation_length>) return length_text(x.value);
        else return mixed_text(x.percent, x.length);
      },
      t);
}

}  // namespace

// ---- Colours and paints ----

std::string color_text(const color::color& c) {
  namespace cc = color::computed;
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, cc::transparent>) {
          return "transparent";
        } else if constexpr (std::is_same_v<T, cc::rgb>) {
          return "rgb(" + byte_channel(x.red) + ", " + byte_channel(x.green) + ", " + byte_channel(x.blue) + ")";
        } else if constexpr (std::is_same_v<T, cc::rgba>) {
          return "rgba(" + byte_channel(x.red) + ", " + byte_channel(x.green) + ", " + byte_channel(x.blue) + ", " +
                 fixed_text(x.alpha) + ")";
        } else if constexpr (std::is_same_v<T, cc::cmyk>) {
          return "cmyk(" + fixed_text(x.cyan) + ", " + fixed_text(x.magenta) + ", " + fixed_text(x.yellow) + ", " +
                 fixed_text(x.black) + ")";
        } else if constexpr (std::is_same_v<T, cc::cmyka>) {
          return "cmyka(" + fixed_text(x.cyan) + ", " + fixed_text(x.magenta) + ", " + fixed_text(x.yellow) + ", " +
                 fixed_text(x.black) + ", " + fixed_text(x.alpha) + ")";
        } else if constexpr (std::is_same_v<T, cc::named_color>) {
          return "zelvar-color(" + quoted_text(x.name.name) + ", " + fixed_text(x.tint) + ")";
        } else {
          return "zelvar-overprint(" + color_text(*x.inner) +
                 (x.mode == color::overprint_mode::overprint_mode_zero ? ", overprint-mode-zero)"
                                                                        : ", overprint-mode-nonzero)");
        }
      },
      c.v);
}

std::string paint_text(const svgstyle::paint& p) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, svgstyle::paint_none>) {
          return "none";
        } else if constexpr (std::is_same_v<T, svgstyle::paint_color>) {
          return color_text(x.value);
        } else {
          std::string s = url_text(x.loc);
          if (x.fallback) s += " " + color_text(*x.fallback);
          return s;
        }
      },
      p.v);
}

// ---- Background layers ----

std::string background_layer_attachment_text(box::background_attachment0 a) {
  switch (a) {
    case box::background_attachment0::scroll: return "scroll";
    case box::background_attachment0::fixed: return "fixed";
    case box::background_attachment0::fixed_bleed: return "fixed bleed";
  }
  return "scroll";
}

std::string background_layer_position_text(const box::background_position0& p) {
  return position_component_text(p.horizontal, "left", "right") + " " +
         position_component_text(p.vertical, "top", "bottom");
}

std::string background_layer_repeat_text(const box::background_repeat0& r) {
  using R = box::repeat_style_component;
  if (r.horizontal == r.vertical) return std::string(repeat_keyword(r.horizontal));
  if (r.horizontal == R::repeat && r.vertical == R::no_repeat) return "repeat-x";
  if (r.horizontal == R::no_repeat && r.vertical == R::repeat) return "repeat-y";
  return std::string(repeat_keyword(r.horizontal)) + " " + std::string(repeat_keyword(r.vertical));
}

std::string background_attachment_text(const box::background_attachment& list) {
  return join(list, ", ", background_layer_attachment_text);
}

std::string background_box_text(const std::vector<box::box_sizing>& list) {
  return join(list, ", ", [](box::box_sizing b) -> std::string {
    switch (b) {
      case box::box_sizing::content_box: return "content-box";
      case box::box_sizing::padding_box: return "padding-box";
      case box::box_sizing::border_box: return "border-box";
    }
    return "border-box";
  });
}

std::string background_image_text(const box::background_image& list) {
  return join(list, ", ", [](const box::background_image0& img) {
    return std::visit(
        [](const auto& x) -> std::string {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, box::image_url>) return url_text(x.url);
          else if constexpr (std::is_same_v<T, box::image_none>) return "none";
          else return gradient_text(x);
        },
        img);
  });
}

std::string background_position_text(const box::background_position& list) {
  return join(list, ", ", background_layer_position_text);
}

std::string background_repeat_text(const box::background_repeat& list) {
  return join(list, ", ", background_layer_repeat_text);
}

std::string background_size_text(const box::background_size& list) {
  return join(list, ", ", [](const box::background_size0& s) {
    return std::visit(
        [](const auto& x) -> std::string {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, box::background_size_cover>) {
            return "cover";
          } else if constexpr (std::is_same_v<T, box::background_size_contain>) {
            return "contain";
          } else {
            if (x.width && x.height) return bg_length_text(*x.width) + " " + bg_length_text(*x.height);
            if (x.width) return bg_length_text(*x.width);
            if (x.height) return "auto " + bg_length_text(*x.height);
            return "auto";
          }
        },
        s);
  });
}

// ---- Shadows ----

std::string box_shadow_text(const box::box_shadow& list) {
  if (list.empty()) return "none";
  return join(list, ", ", [](const box::box_shadow0& s) {
    std::string t = length_text(s.box_shadow_horiz_offset.value) + " " + length_text(s.box_shadow_vert_offset.value) +
                    " " + length_text(s.box_shadow_blur_radius.value) + " " +
                    length_text(s.box_shadow_spread_dist.value) + " " + color_text(s.box_shadow_color);
    if (s.box_shadow_inset) t += " inset";
    return t;
  });
}

std::string text_shadow_text(const box::text_shadow& list) {
  if (list.empty()) return "none";
  return join(list, ", ", [](const box::text_shadow0& s) {
    return length_text(s.text_shadow_horiz_offset.value) + " " + length_text(s.text_shadow_vert_offset.value) + " " +
           length_text(s.text_shadow_blur_radius.value) + " " + color_text(s.text_shadow_color);
  });
}

// ---- Generated content ----

// Counter, string and flow names go through the identifier rule: written
// raw, a name holding ")" or "," would change what the text parses back to.
std::string text_content_text(const content::text_content& t) {
  namespace tc = content::tc;
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, tc::text>) {
          return quoted_text(x.value);
        } else if constexpr (std::is_same_v<T, tc::string>) {
          return "string(" + ident_text(x.name) + ", " + std::string(page_policy_text(x.policy)) + ")";
        } else if constexpr (std::is_same_v<T, tc::content>) {
          return x.filter == content::content_filter::content_filter_first_letter ? "content(first-letter)"
                                                                                  : "content()";
        } else if constexpr (std::is_same_v<T, tc::counter>) {
          return "counter(" + ident_text(x.name) + ", " + counter_style_text(x.style) + ", " +
                 std::string(page_policy_text(x.policy)) + ")";
        } else if constexpr (std::is_same_v<T, tc::counters>) {
          return "counters(" + ident_text(x.name) + ", " + quoted_text(x.separator) + ", " +
                 counter_style_text(x.style) + ", " + std::string(page_policy_text(x.policy)) + ")";
        } else if constexpr (std::is_same_v<T, tc::target_counter>) {
          if (!x.join_counters)
            return "target-counter(" + url_text(x.target) + ", " + ident_text(x.counter_name) + ", " +
                   counter_style_text(x.style) + ")";
          return "target-counters(" + url_text(x.target) + ", " + ident_text(x.counter_name) + ", " +
                 quoted_text(*x.join_counters) + ", " + counter_style_text(x.style) + ")";
        } else if constexpr (std::is_same_v<T, tc::target_content>) {
          return "target-content(" + url_text(x.target) + ")";
        } else if constexpr (std::is_same_v<T, tc::glyph>) {
          return std::string(glyph_keyword(x.value));
        } else if constexpr (std::is_same_v<T, tc::zelvar_base_url>) {
          return "zelvar-base-url()";
        } else {
          std::string s = "zelvar-script(" + quoted_text(x.name);
          if (!x.args.empty()) s += ", " + join(x.args, ", ", text_content_text);
          return s + ")";
        }
      },
      t.v);
}

std::string content_item_text(const content::content0& item) {
  namespace c0 = content::c0;
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, c0::text_content>) {
          return text_content_text(x.item);
        } else if constexpr (std::is_same_v<T, c0::expansion_text>) {
          return "zelvar-expansion-text(" + text_content_text(x.text) + ", " + text_contents_text(x.expansion) + ")";
        } else if constexpr (std::is_same_v<T, c0::leader>) {
          std::string s = "leader(" + quoted_text(x.pattern);
          if (x.width) s += ", " + length_text(*x.width);
          return s + ")";
        } else if constexpr (std::is_same_v<T, c0::url>) {
          return url_text(x.loc);
        } else {
          return "zelvar-glyph-index(" + int_text(x.value) + ")";
        }
      },
      item.v);
}

std::string content_text(const content::content& c) {
  namespace ct = content::ct;
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ct::normal>) return "normal";
        else if constexpr (std::is_same_v<T, ct::none>) return "none";
        else if constexpr (std::is_same_v<T, ct::fallback>)
          return "zelvar-fallback(" + url_text(x.target) + ", " + content_text(*x.rest) + ")";
        else if constexpr (std::is_same_v<T, ct::flow>)
          return "flow(" + ident_text(x.name) + ", " + std::string(page_policy_text(x.policy)) + ")";
        else return join(x.items, " ", content_item_text);
      },
      c.v);
}

std::string string_set_text(const content::string_set& s) {
  if (s.empty()) return "none";
  return join(s, ", ", [](const auto& entry) { return ident_text(entry.first) + " " + text_contents_text(entry.second); });
}

std::string counters_text(const counter_props::counter_reset_or_increment& list) {
  if (list.empty()) return "none";
  return join(list, " ", [](const auto& pair) { return ident_text(pair.first) + " " + int_text(pair.second); });
}

std::string counter_style_text(const counter_styles::counter_style& s) {
  if (auto name = counter_styles::counter_style_keyword(s)) return std::string(*name);
  auto quoted_list = [](const std::vector<std::string>& symbols) { return join(symbols, ", ", quoted_text); };
  if (const auto* r = std::get_if<counter_styles::counter_style::repeat>(&s.v))
    return "repeat(" + quoted_list(r->symbols) + ")";
  if (const auto* r = std::get_if<counter_styles::counter_style::symbols>(&s.v))
    return "symbols(" + quoted_list(r->symbols) + ")";
  return "none";
}

std::string list_style_type_text(const list_props::list_style_type& t) {
  if (const auto* m = std::get_if<list_props::list_marker>(&t.v)) return counter_style_text(m->style);
  return "none";
}

std::string bookmark_label_text(const bookmark_props::bookmark_label& l) {
  if (const auto* c = std::get_if<bookmark_props::blab::contents>(&l.v)) return text_contents_text(c->items);
  return "none";
}

std::string tooltip_text(const tooltip_props::zelvar_tooltip& t) {
  if (const auto* c = std::get_if<tooltip_props::tooltip_contents>(&t.v)) return text_contents_text(c->pieces);
  if (std::holds_alternative<tooltip_props::tooltip_transparent>(t.v)) return "transparent";
  return "none";
}

// ---- Transforms and filters ----

std::string transform_function_text(const box::transform_function& f) {
  if (const auto* t = std::get_if<box::transform_translate>(&f))
    return "translate(" + translation_text(t->horizontal) + ", " + translation_text(t->vertical) + ")";
  const auto& m = std::get<box::transform_matrix>(f).value;
  return "matrix(" + fixed_text(m.a) + ", " + fixed_text(m.b) + ", " + fixed_text(m.c) + ", " + fixed_text(m.d) +
         ", " + fixed_text(m.tx) + ", " + fixed_text(m.ty) + ")";
}

std::string transform_text(const box::transform& t) {
  if (const auto* list = std::get_if<box::function_list<box::transform_function>>(&t))
    return join(list->functions, " ", transform_function_text);
  return "none";
}

std::string filter_function_text(const filter_props::filter_func& f) {
  namespace fp = filter_props;
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, fp::blur>) {
          return "blur(" + number_text(x.radius) + "px)";
        } else if constexpr (std::is_same_v<T, fp::drop_shadow>) {
          // The shadow keeps its colour as sRGB channels and alpha; opaque
          // colours read as rgb(), the others as rgba().
          color::color c{color::computed::rgb{x.color.r, x.color.g, x.color.b}};
          if (!(x.color.alpha == 1.0)) c = color::color{color::computed::rgba{x.color.r, x.color.g, x.color.b, x.color.alpha}};
          return "drop-shadow(" + number_text(x.dx) + "px " + number_text(x.dy) + "px " + number_text(x.blur_radius) +
                 "px " + color_text(c) + ")";
        } else if constexpr (std::is_same_v<T, fp::hue_rotate>) {
          return "hue-rotate(" + number_text(x.angle) + "rad)";
        } else {
          std::string_view name = std::is_same_v<T, fp::brightness> ? "brightness"
                                  : std::is_same_v<T, fp::contrast>  ? "contrast"
                                  : std::is_same_v<T, fp::grayscale> ? "grayscale"
                                  : std::is_same_v<T, fp::invert>    ? "invert"
                                  : std::is_same_v<T, fp::opacity>   ? "opacity"
                                  : std::is_same_v<T, fp::sepia>     ? "sepia"
                                                                     : "saturate";
          return std::string(name) + "(" + number_text(x.amount) + ")";
        }
      },
      f);
}

std::string filter_text(const filter_props::filter& list) {
  if (list.empty()) return "none";
  return join(list, " ", [](const filter_props::filter0& item) {
    if (const auto* u = std::get_if<filter_props::filter_url>(&item.v)) return url_text(u->loc);
    return filter_function_text(std::get<filter_props::filter_func>(item.v));
  });
}

}  // namespace zelvar::css::tostring
