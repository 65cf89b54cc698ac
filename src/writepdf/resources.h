#pragma once
// The Resources dictionary of a finished content stream, from the resources
// it recorded while it was written. Nothing is written here: fonts,
// XObjects, patterns and soft masks are referred to through numbers reserved
// under their resource names, and their writers use the same numbers later.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/content.h"
#include "pdf/writer.h"
#include "writepdf/colorspace.h"

namespace zelvar::writepdf::resources {

// "F" and the font id in decimal.
std::string font_resource_name(fonts::font_id id);
std::pair<std::string, pdf::ref> font_resource(fonts::font_id id, pdf::pdf_writer& w);

// A named colour without a Separation space in the table raises
// "named_color_resource: missing color name " and the name.
std::pair<std::string, pdf::ref> named_color_resource(const colorspace::colorspace_map& table,
                                                      const color_name::color_name& name);

using default_spaces = colorspace::default_spaces;

// Entries in the order Font, XObject, ProcSet, ExtGState, Pattern,
// ColorSpace, each only when not empty.
pdf::dict write_resources(bool procset, const pdf::content::used_resources& used,
                          const std::vector<std::pair<std::string, pdf::object>>& extra_xobjects,
                          const default_spaces& defaults, const colorspace::colorspace_map& table,
                          pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::resources
