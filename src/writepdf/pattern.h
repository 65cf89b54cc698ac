#pragma once
// Pattern resources of a document: painters ask for a pattern while they
// draw (a background tile, an SVG pattern paint, a gradient) and get a
// resource name such as Pat3; equal requests share one name, so a
// background repeated on every page is one object. After the pages are
// written, the patterns and form XObjects that written content reached are
// expanded (a tile may use other patterns and forms) into a dependency
// graph that fixes their writing order.
//
// The content of a tile is built by painting (it draws images, colours and
// SVG), so discovery takes that builder, and the form table's drawings,
// as functions.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/box_overflow.h"
#include "geom/gir_bbox.h"
#include "geom/matrix.h"
#include "gir/gir.h"
#include "gir/gir_clip.h"
#include "image/images.h"
#include "pdf/writer.h"
#include "writepdf/dep_graph.h"
#include "writepdf/gradient.h"

namespace zelvar::svg {
struct svg_block;  // the drawing the SVG layer prepares
}

namespace zelvar::writepdf::pattern {

using conversion = color_conversion::color_conversion_bool;

struct css_transform {
  matrix::matrix m;
  friend bool operator==(const css_transform&, const css_transform&) = default;
};

// What one cell of a tiling draws.
struct tiling_bg_image {
  images::image_id image;
  css::box::image_orientation orientation = css::box::image_orientation::from_image;
  friend bool operator==(const tiling_bg_image&, const tiling_bg_image&) = default;
};
// SVG drawings are shared values: equal when they are the same drawing.
struct tiling_svg_paint {
  std::shared_ptr<const svg::svg_block> block;
  friend bool operator==(const tiling_svg_paint&, const tiling_svg_paint&) = default;
};
struct tiling_svg_background_repeat {
  std::optional<images::image_canon_location> location;
  std::shared_ptr<const svg::svg_block> block;
  friend bool operator==(const tiling_svg_background_repeat&, const tiling_svg_background_repeat&) = default;
};
struct tiling_gradient {
  pdf::color::color color;
  double alpha = 1;
  gir::soft_mask mask;
  friend bool operator==(const tiling_gradient& a, const tiling_gradient& b) {
    return gir::total_order(a.color, b.color) == 0 && a.alpha == b.alpha && a.mask == b.mask;
  }
};
using tiling_content = std::variant<tiling_bg_image, tiling_svg_paint, tiling_svg_background_repeat, tiling_gradient>;

struct size {
  double w = 0, h = 0;
  friend bool operator==(const size&, const size&) = default;
};
// `space_size` is the step of the tiling, `content_size` what one cell draws.
struct pdf_tiling {
  size space_size, content_size;
  tiling_content content;
  friend bool operator==(const pdf_tiling&, const pdf_tiling&) = default;
};

struct tiling_pattern {
  pdf_tiling tiling;
  conversion tiling_color_conversion = conversion::color_conversion_off;
  matrix::matrix tiling_matrix;
  pattern::css_transform tiling_css_transform;
  matrix::matrix tiling_page_transform;
  friend bool operator==(const tiling_pattern&, const tiling_pattern&) = default;
};
struct gradient_pattern {
  gradient::gradient_description grad_gradient;
  gradient::color_interpolation grad_color_interpolation = gradient::color_interpolation::normal_color_interpolation;
  conversion grad_color_conversion = conversion::color_conversion_off;
  matrix::matrix grad_matrix;
  pattern::css_transform grad_css_transform;
  matrix::matrix grad_page_transform;
};
bool operator==(const gradient_pattern& a, const gradient_pattern& b);
using pattern_with_transforms = std::variant<tiling_pattern, gradient_pattern>;

struct pattern_map {
  std::string name_space;  // "Pat", "F2Pat", "DummyPat"
  int pattern_counter = 0;
  // Name to value, and the names in the order given.
  std::map<std::string, pattern_with_transforms> pattern_names;
  std::vector<std::string> names_in_order;
  // The names by a digest of their values, so a request compares only with
  // values that may equal it (painters ask once per box).
  std::multimap<std::size_t, std::string> names_by_digest;
  std::set<std::string> patterns_requiring_extents;
  gir_clip::pattern_extents pattern_extents;
  std::map<std::string, double> userspace_to_points_scales;
  std::map<std::string, pdf::content::soft_mask_for_gradient_pattern> soft_masks;
  gir_clip::soft_mask_extents soft_mask_extents;
};

pattern_map new_pattern_map(std::string name_space);

// The name of a tiling; a tiling never has a soft mask, so finding one
// raises "get_pattern_id: soft mask for tiling pattern".
std::string get_pattern_id(const pdf_tiling& tiling, conversion flag, const matrix::matrix& tiling_matrix,
                           const css_transform& css, const matrix::matrix& page_transform, pattern_map& m);

// The name of a gradient, and its soft mask when a stop is translucent.
// Every gradient drawn through a shading that depends on the painted area
// (radial ones, and repeating or reflecting ones) is marked for measuring.
std::pair<std::string, std::optional<pdf::content::soft_mask_for_gradient_pattern>> get_gradient_pattern_id(
    const gradient::gradient_description& gradient, gradient::color_interpolation interpolation, conversion flag,
    const matrix::matrix& m, const css_transform& css, const matrix::matrix& page_transform, pattern_map& map);

// Each measured box united with the stored one.
void merge_extents(const gir_clip::pattern_and_soft_mask_extents& measured, pattern_map& m);
const std::set<std::string>& patterns_requiring_extents(const pattern_map& m);
const pattern_with_transforms* lookup_pattern(const std::string& name, const pattern_map& m);

// ---- Dependencies ----

using queue_element = dep_graph::pattern_or_form_xobject;

struct used_resources {
  std::set<std::string> patterns;
  std::set<gir::form_xobject_id> forms;
};
// The patterns set as colours and the forms drawn, without entering the
// forms. A shared part of the drawing is visited once.
used_resources used_patterns_and_forms(const gir::graphics_object& drawing);

struct tiling_pattern_object {
  gir::graphics_object drawing;
  bool do_raster = false;
};
struct gradient_pattern_object {};
using pattern_object = std::variant<tiling_pattern_object, gradient_pattern_object>;
using pattern_objects = std::map<std::string, pattern_object>;

// Patterns some written content referenced (the writer holds a reference
// under their names), in naming order, then every form of the form table.
std::deque<queue_element> first_queue(const pattern_map& m, const std::vector<gir::form_xobject_id>& forms,
                                      const pdf::pdf_writer& w);

using tiling_content_builder = std::function<tiling_pattern_object(const std::string& name, const tiling_pattern& p)>;
using form_drawing = std::function<gir::graphics_object(const gir::form_xobject_id& id)>;

struct discovered {
  dep_graph::dep_graph graph;
  pattern_objects objects;
};
// Expands every element once (so cycles end), front first, putting what
// an element uses at the front of the work list. A name the map does not
// hold raises "discover_dependencies: unknown pattern " and the name.
discovered discover_dependencies(std::deque<queue_element> work, const pattern_map& m,
                                 const tiling_content_builder& build_tiling, const form_drawing& form);

// Writes the elements in order, each once, when the writer holds a
// reference under its name. Members of a cycle can be reserved only after
// their turn passed, so the order is walked again until a pass writes
// nothing: no reserved reference is left without its object.
void write_in_order(const std::vector<queue_element>& order, pdf::pdf_writer& w,
                    const std::function<void(const queue_element&, pdf::ref)>& write_one);

}  // namespace zelvar::writepdf::pattern
