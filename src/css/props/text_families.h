#pragma once
// The value types of the text, SVG painting, list, language, link, tagging,
// image and form properties, for the property union.
#include "css/props/form_props.h"
#include "css/props/image_props.h"
#include "css/props/lang_props.h"
#include "css/props/list_props.h"
#include "css/props/link_props.h"
#include "css/props/structure_tree_props.h"
#include "css/props/svgstyle.h"
#include "css/props/text.h"
#include "css/props/tooltip_props.h"
