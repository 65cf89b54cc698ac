#pragma once
// Writing the patterns and form XObjects of a document, once the pages (and
// anything else that names them) are written. Painting only named them:
// the pattern map holds each distinct tiling or gradient under its name, the
// form table each shared drawing under its id. Here every pattern some
// written content reserved is built (a tile's cell is drawn as a drawing
// tree), what tiles and forms use in turn is followed, and each element is
// written once, users before what they use, so that writing a user's
// Resources dictionary is what reserves the references of its parts.
//
// Tiles drawn from SVG wait for SVG, which is not built: such a tile stops
// the document with a message naming SVG. Rasterisation is not built
// either: a tile or form that asks for it is written as vectors after the
// error "error during rasterisation: ", as for any failed rasterisation.
//
// Everything runs on the thread that writes the document; the tables are
// owned by the caller and updated in place.
#include <optional>
#include <string>

#include "css/syntax/color.h"
#include "gir/gir.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "log/log.h"
#include "paint/form_write.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/colorspace.h"
#include "writepdf/device_colors.h"
#include "writepdf/form_xobject.h"
#include "writepdf/image.h"
#include "writepdf/pattern.h"

namespace zelvar::writepdf::pattern {

// What writing patterns needs of the document.
struct write_patterns_info {
  const log::log& wpat_log;
  const resource::loader::loader& wpat_loader;
  const css::color::colors& wpat_colors;  // named colours, for gradients in them
  bool wpat_strip_transparency = false;
  bool wpat_mark_artifacts = false;
  bool wpat_compress = true;
  const device_colors::device_colors& wpat_device_colors;
  const icc_cache::icc_cache& wpat_icc_cache;
  const std::optional<colorconv::colorconv>& wpat_colorconv;  // the document's conversion, if any
  double wpat_filter_dpi = 150;
};

// The same document settings as the form writer takes them.
form_xobject::write_form_xobjects_info form_settings(const write_patterns_info& s);

// The resource tables writing adds to: images drawn in tiles go to the
// image table (written after the patterns), forms and extents grow.
struct pattern_tables {
  image::image_xobjects& images;
  form_xobject::form_xobjects& forms;
  pattern_map& patterns;
  colorspace::colorspace_map& colorspaces;
};

// The drawing of one tile's cell, in cell space (origin at the lower left,
// y up), and whether it must be rasterised. Extents of the gradients the
// cell paints are merged into the map. An SVG tile raises
// "SVG tiles: SVG is not built yet".
tiling_pattern_object tiling_content_gir(const write_patterns_info& s, const tiling_pattern& p, pattern_tables t);

// The pattern matrix: the tiling's own, then the CSS transform, then the
// page transform.
matrix::matrix tiling_pattern_matrix(const tiling_pattern& p);
// The resolution scale of a rasterised tile: the larger scale factor of the
// pattern matrix, times the scale the map keeps for the name.
double tiling_raster_scale(const std::string& name, const tiling_pattern& p, const pattern_map& m);

// One pattern at its reserved reference: a tiling as a pattern stream with
// its own Resources, a gradient as a shading pattern. A name whose object
// is missing or of the other kind raises
// "write_pdf_pattern: expected tiling pattern" (or "... gradient pattern").
void write_pdf_pattern(const write_patterns_info& s, const std::string& name, pdf::ref r,
                       const pattern_objects& objects, pattern_tables t, pdf::pdf_writer& w);

// The soft mask "SM" + name of a translucent gradient, when reserved: the
// opacity mask over the measured extent, or /None when nothing painted it.
void write_soft_mask_if_referenced(const write_patterns_info& s, const std::string& name, const pattern_map& m,
                                   pdf::pdf_writer& w);

// Every pattern and form XObject that written content reserved, and what
// they use, each once, in dependency order; then the gradient soft masks.
// The document writer calls this after the pages and appearance streams and
// before it writes the image XObjects (tiles add images to their table).
void write_patterns(const write_patterns_info& s, pattern_tables t, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::pattern
