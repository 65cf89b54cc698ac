#pragma once
// The document's colour-space table as the Resources writer reads it: the
// colour spaces content streams named, and the Separation or DeviceN colour
// spaces of named colours. The PDF resources writer fills it (the Separation
// spaces of the named colours before the pages are written); until that
// lands the table stays empty and a page naming a colour finds nothing.
#include <map>
#include <string>
#include <vector>

#include "base/color_name.h"
#include "pdf/color.h"

namespace zelvar::writepdf::colorspace {

struct colorspace_map {
  std::map<std::string, pdf::color::colorspace> spaces;
  std::map<std::vector<color_name::color_name>, pdf::ref> separations;
};

}  // namespace zelvar::writepdf::colorspace
