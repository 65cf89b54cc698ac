#pragma once
// Every value type and parser of the box properties. Each family has its own
// header; include the one a file needs to keep rebuilds small.
#include "css/props/box_backgrounds.h"
#include "css/props/box_bgimages.h"
#include "css/props/box_bgshorthand.h"
#include "css/props/box_borders.h"
#include "css/props/box_columns.h"
#include "css/props/box_display.h"
#include "css/props/box_flex.h"
#include "css/props/box_model.h"
#include "css/props/box_overflow.h"
#include "css/props/box_shadows.h"
#include "css/props/box_sizes.h"
#include "css/props/box_transforms.h"
