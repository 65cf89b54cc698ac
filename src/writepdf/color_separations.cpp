/*
 * Turns each colour rule into one Separation array. The rule's alternate colour becomes an RGB or
 * CMYK value, which is either converted to the document's destination or kept while its device
 * space is mapped to an ICC space by policy. Colour and space are settled in the same branch, so
 * that the tint function yields as many components as the space takes. The array's ref is then
 * recorded in the shared map under the colour's name.
 */
#include "writepdf/color_separations.h"

#include "base/abort.h"
#include "pdf/function.h"

namespace zelvar::writepdf::color_separations {

namespace {

using namespace pdf::color;

std::vector<pdf::number> numbers(std::initializer_list<double> v) {
  std::vector<pdf::number> out;
  for (double x : v) out.push_back(pdf::number_from_float(x));
  return out;
}

// The tint transform's ends and the number of components, by the model of
// the colour at tint 1.
struct tint_ends {
  std::vector<pdf::number> c0, c1;
};

// White is all zeros for CMYK but all ones for RGB and gray, so c0 follows the model. RGB (1, 0,
// 0) gives c0 (1, 1, 1) and c1 (1, 0, 0). A variant not handled here makes std::get throw.
tint_ends ends_of(const color& c) {
  if (const auto* x = std::get_if<cmyk>(&c)) return {numbers({0, 0, 0, 0}), numbers({x->c, x->m, x->y, x->k})};
  if (const auto* x = std::get_if<rgb>(&c)) return {numbers({1, 1, 1}), numbers({x->r, x->g, x->b})};
  const auto& conv = std::get<converted_color>(c).components;
  if (const auto* x = std::get_if<components_cmyk>(&conv))
    return {numbers({0, 0, 0, 0}), numbers({x->c, x->m, x->y, x->k})};
  if (const auto* x = std::get_if<components_rgb>(&conv)) return {numbers({1, 1, 1}), numbers({x->r, x->g, x->b})};
  return {numbers({1}), numbers({std::get<components_gray>(conv).level})};
}

}  // namespace

void write_separation_colorspace(const context& c, const color_name::color_name& name,
                                 const css::color::color_rule& rule, colorspace::colorspace_map& m,
                                 pdf::pdf_writer& w) {
  color alternate;
  if (const auto* x = std::get_if<css::color::computed::rgb>(&rule.alternate_color.v))
    alternate = rgb{x->red, x->green, x->blue};
  else if (const auto* x = std::get_if<css::color::computed::cmyk>(&rule.alternate_color.v))
    alternate = cmyk{x->cyan, x->magenta, x->yellow, x->black};
  else
    throw abort::program_error("unexpected alternate color space");

  pdf::object space;
  // Both are needed: a destination to convert to and an option that asks for conversion.
  const bool converting =
      c.conversion && !std::holds_alternative<color_conversion::color_conversion_none>(c.option);
  if (converting) {
    alternate = colorconv::convert_pdf_color(*c.conversion, alternate);
    space = colorspace::conversion_colorspace_object(*c.conversion);
  } else {
    const pdf::color::colorspace device = std::holds_alternative<cmyk>(alternate)
                                              ? pdf::color::colorspace{device_cmyk{}}
                                              : pdf::color::colorspace{device_rgb{}};
    // Only RGB or CMYK gets here, so the map_gray argument has no effect. No mapping means the
    // plain device space stays.
    const auto mapped = colorspace::map_device_colorspace(c.g, c.l, c.dc, c.cache, device, true, m, w);
    space = colorspace_object(mapped ? pdf::color::colorspace{icc_based{*mapped}} : device);
  }

  // Must follow the conversion, which can change the model and with it the number of components.
  tint_ends ends = ends_of(alternate);
  pdf::function::function f;
  f.domain = {{pdf::number::of_int(0), pdf::number::of_int(1)}};
  f.range.assign(ends.c1.size(), {pdf::number::of_int(0), pdf::number::of_int(1)});
  // Exponent 1 makes the blend linear: for CMYK (0, 1, 0.5, 0), tint 0.5 gives (0, 0.5, 0.25, 0).
  f.type = pdf::function::interpolation{std::move(ends.c0), std::move(ends.c1), pdf::number::of_int(1)};
  auto fo = pdf::function::function_to_object(f);
  auto* fd = std::get_if<pdf::function::function_dict>(&fo);
  // The function is embedded directly in the array, which a dictionary allows; a PDF stream would
  // have to be an indirect object.
  if (!fd) throw abort::program_error("unexpected function stream");

  const pdf::ref r = pdf::new_ref(w);
  // The key is a list of one name, so a lookup must pass a one-element list as well.
  colorspace::set_sep_devn_ref(m, {name}, r);
  pdf::write_object(w, r, pdf::array{pdf::name_obj("Separation"), pdf::name_obj(name.name), space, std::move(fd->entries)});
}

void write_separation_colorspaces(const context& c, const css::color::colors& rules, colorspace::colorspace_map& m,
                                  pdf::pdf_writer& w) {
  for (const auto& [name, rule] : rules) write_separation_colorspace(c, name, rule, m, w);
}

}  // namespace zelvar::writepdf::color_separations
