#pragma once
// The CSS text of computed values built from colours (paints, background
// layers, gradients, shadows) and of the function-like computed values
// (generated content, counters, list markers, transforms, filters), as
// scripts read them back. Numbers, lengths, strings and url() take the
// shared forms of tostring.h.
#include <string>

#include "css/props/bookmark_props.h"
#include "css/props/box_backgrounds.h"
#include "css/props/box_bgimages.h"
#include "css/props/box_shadows.h"
#include "css/props/box_transforms.h"
#include "css/props/content.h"
#include "css/props/counter_props.h"
#include "css/props/counter_styles.h"
#include "css/props/filter_values.h"
#include "css/props/list_props.h"
#include "css/props/svgstyle.h"
#include "css/props/tooltip_props.h"
#include "css/syntax/color.h"

namespace zelvar::css::tostring {

// ---- Colours, paints, backgrounds, shadows ----

std::string color_text(const color::color& c);
std::string paint_text(const svgstyle::paint& p);

std::string background_layer_attachment_text(box::background_attachment0 a);
std::string background_layer_position_text(const box::background_position0& p);
std::string background_layer_repeat_text(const box::background_repeat0& r);

std::string background_attachment_text(const box::background_attachment& list);
std::string background_box_text(const std::vector<box::box_sizing>& list);  // origin and clip
std::string background_image_text(const box::background_image& list);
std::string background_position_text(const box::background_position& list);
std::string background_repeat_text(const box::background_repeat& list);
std::string background_size_text(const box::background_size& list);

std::string box_shadow_text(const box::box_shadow& list);
std::string text_shadow_text(const box::text_shadow& list);

// ---- Generated content, counters, transforms, filters ----

std::string text_content_text(const content::text_content& t);
std::string content_item_text(const content::content0& item);
std::string content_text(const content::content& c);
std::string string_set_text(const content::string_set& s);
std::string counters_text(const counter_props::counter_reset_or_increment& list);
std::string counter_style_text(const counter_styles::counter_style& s);
std::string list_style_type_text(const list_props::list_style_type& t);
std::string bookmark_label_text(const bookmark_props::bookmark_label& l);
std::string tooltip_text(const tooltip_props::zelvar_tooltip& t);
std::string transform_function_text(const box::transform_function& f);
std::string transform_text(const box::transform& t);
std::string filter_function_text(const filter_props::filter_func& f);
std::string filter_text(const filter_props::filter& list);

}  // namespace zelvar::css::tostring
