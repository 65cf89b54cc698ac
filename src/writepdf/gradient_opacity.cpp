/*
 * Builds the soft mask for a gradient's opacity in one call. The spread decides the shading: pad
 * uses PDF's axial or radial kind with a function dictionary from pad_function, while the other
 * spreads use a function-based shading whose calculator program is written as its own stream
 * first. The shading then goes into the resources of a transparency group form, whose content sets
 * the gradient's transform and paints it. Last comes the mask dictionary, written at the reference
 * the caller supplied, while the form and the program take new references from the writer.
 */
#include "writepdf/gradient_opacity.h"

#include "base/abort.h"
#include "pdf/common.h"
#include "pdf/content.h"
#include "writepdf/gradient_fbs.h"

namespace zelvar::writepdf::pattern::gradient_opacity {

namespace {

using gradient::spread_method;

// The tag argument picks the opacity overload, which returns exactly one component, so taking
// index 0 is valid.
double opacity(const gradient_stop::stop& s) {
  return gradient_stop::stop_color_components(gradient_stop::stop_opacity_colorspace{}, s)[0];
}

pdf::array unit() { return pdf::array{pdf::int_obj(0), pdf::int_obj(1)}; }

pdf::array reals(std::initializer_list<double> v) {
  pdf::array a;
  for (double x : v) a.push_back(pdf::float_obj(x));
  return a;
}

// Three or more stops become a stitching function over neighbouring pairs. Offsets 0, 0.3 and 1
// give two pair functions, Bounds [0.3] and Encode [0 1 0 1]; an input of 0.15 then reaches the
// first pair as 0.5.
pdf::object pad_function(const std::vector<gradient_stop::stop>& stops) {
  if (stops.empty()) throw abort::program_error("stop_opacity_function: empty list");
  if (stops.size() == 1) throw abort::program_error("stop_opacity_function: singleton list");
  if (stops.size() == 2) return opacity_pair_function(stops[0], stops[1]);
  pdf::array functions, bounds, encode;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    functions.push_back(opacity_pair_function(stops[i], stops[i + 1]));
    // Bounds holds the inner offsets alone; the first and last stops are the ends of Domain, and
    // PDF wants one bound fewer than functions.
    if (i > 0) bounds.push_back(pdf::float_obj(stops[i].stop_offset));
    // Each pair function has the domain 0..1, so its slice of offsets must be stretched onto that
    // range.
    encode.push_back(pdf::int_obj(0));
    encode.push_back(pdf::int_obj(1));
  }
  return pdf::dict{{pdf::name{"FunctionType"}, pdf::int_obj(3)},
                   {pdf::name{"Domain"}, reals({stops.front().stop_offset, stops.back().stop_offset})},
                   {pdf::name{"Range"}, unit()},
                   {pdf::name{"Functions"}, std::move(functions)},
                   {pdf::name{"Bounds"}, std::move(bounds)},
                   {pdf::name{"Encode"}, std::move(encode)}};
}

}  // namespace

// With N at 1 the interpolation is linear: opacities 1 and 0.2 give 0.6 halfway. Stop offsets play
// no part here.
pdf::dict opacity_pair_function(const gradient_stop::stop& a, const gradient_stop::stop& b) {
  return {{pdf::name{"FunctionType"}, pdf::int_obj(2)},
          {pdf::name{"Domain"}, unit()},
          {pdf::name{"Range"}, unit()},
          {pdf::name{"C0"}, pdf::array{pdf::number_from_float(opacity(a))}},
          {pdf::name{"C1"}, pdf::array{pdf::number_from_float(opacity(b))}},
          {pdf::name{"N"}, pdf::int_obj(1)}};
}

void stop_opacity_function(bool compress, pdf::ref mask, std::pair<matrix::point, matrix::point> extent,
                           const gradient::gradient_description& gradient, pdf::pdf_writer& w) {
  const pdf::name gray{"DeviceGray"};
  pdf::dict shading;
  if (gradient.spread == spread_method::spreadmethod_pad) {
    if (const auto* l = std::get_if<gradient::linear>(&gradient.type))
      shading = {{pdf::name{"ShadingType"}, pdf::int_obj(2)},
                 {pdf::name{"ColorSpace"}, gray},
                 {pdf::name{"Coords"}, reals({l->vector_start_x, l->vector_start_y, l->vector_end_x, l->vector_end_y})},
                 {pdf::name{"Extend"}, pdf::array{pdf::bool_obj(true), pdf::bool_obj(true)}},
                 {pdf::name{"Function"}, pad_function(gradient.stops)}};
    else {
      const auto& r = std::get<gradient::radial>(gradient.type);
      shading = {{pdf::name{"ShadingType"}, pdf::int_obj(3)},
                 {pdf::name{"ColorSpace"}, gray},
                 {pdf::name{"Coords"},
                  reals({r.radial_x0, r.radial_y0, r.radial_r0, r.radial_x1, r.radial_y1, r.radial_r1})},
                 {pdf::name{"Extend"}, pdf::array{pdf::bool_obj(true), pdf::bool_obj(true)}},
                 {pdf::name{"Function"}, pad_function(gradient.stops)}};
    }
  } else {
    // The extent is measured after the transform, but the shading is painted under it, so the
    // geometry needs both. The program must be generated from the normalised gradient, since the
    // shading's Matrix carries the points back.
    const auto g = gradient_fbs::function_based_geometry(gradient.type, gradient.transform, extent);
    const std::string program = gradient_fbs::generate_repeat_or_reflect_shading_postscript_calc(
        gradient_stop::stop_opacity_colorspace{}, g.normalised, gradient.spread, gradient.stops);
    // A calculator function must state its Range, and its Domain is the same one the shading gets
    // below.
    pdf::dict head{{pdf::name{"FunctionType"}, pdf::int_obj(4)},
                   {pdf::name{"Domain"}, pdf::pattern::fbs_domain_object(g.domain)},
                   {pdf::name{"Range"}, unit()}};
    // Opacity programs are compressed with the document whatever their size.
    const pdf::ref function = pdf::new_ref(w);
    pdf::write_stream_object(w, function, compress ? pdf::stream_filter::deflate : pdf::stream_filter::as_is,
                             std::move(head), program);
    shading = {{pdf::name{"ShadingType"}, pdf::int_obj(1)},
               {pdf::name{"ColorSpace"}, gray},
               {pdf::name{"Domain"}, pdf::pattern::fbs_domain_object(g.domain)},
               {pdf::name{"Matrix"}, pdf::pattern::fbs_matrix_object(g.matrix)},
               {pdf::name{"Function"}, function}};
  }

  pdf::buffer_t content(nullptr, 256);
  const auto& t = gradient.transform;
  // The identity would be a cm operator without effect, so it is left out.
  if (!(t == matrix::identity())) {
    // write_cm works on a local copy of the writer's limits, which has to be stored back for the
    // writer to keep what was recorded.
    auto limits = w.limits;
    pdf::content::write_cm(content, pdf::content::precision::higher_precision, t.a, t.b, t.c, t.d, t.tx, t.ty, limits);
    w.limits = limits;
  }
  // The name must match the key under Shading in the form's resources.
  pdf::content::paint_shading(content, "S1");
  const pdf::ref form = pdf::new_ref(w);
  // A luminosity mask reads the brightness of a group, so the form needs a Transparency group with
  // a colour space; in DeviceGray, gray 0 hides and gray 1 shows fully. BBox lies outside the cm
  // in the content, which is why the extent can be used untransformed.
  pdf::dict form_dict{
      {pdf::name{"Type"}, pdf::name_obj("XObject")},
      {pdf::name{"Subtype"}, pdf::name_obj("Form")},
      {pdf::name{"FormType"}, pdf::int_obj(1)},
      {pdf::name{"Resources"}, pdf::dict{{pdf::name{"Shading"}, pdf::dict{{pdf::name{"S1"}, std::move(shading)}}}}},
      {pdf::name{"BBox"}, pdf::common::rect_object(pdf::common::make_rect(extent.first.x, extent.first.y,
                                                                          extent.second.x, extent.second.y))},
      {pdf::name{"Group"}, pdf::dict{{pdf::name{"Type"}, pdf::name_obj("Group")},
                                     {pdf::name{"S"}, pdf::name_obj("Transparency")},
                                     {pdf::name{"CS"}, pdf::name_obj("DeviceGray")},
                                     {pdf::name{"I"}, pdf::bool_obj(true)}}}};
  pdf::write_stream_object(w, form, pdf::stream_filter::as_is, std::move(form_dict), content.view());
  pdf::write_object(w, mask,
                    pdf::dict{{pdf::name{"Type"}, pdf::name_obj("Mask")},
                              {pdf::name{"S"}, pdf::name_obj("Luminosity")},
                              {pdf::name{"G"}, form}});
}

}  // namespace zelvar::writepdf::pattern::gradient_opacity
