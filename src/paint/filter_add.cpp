/*
 * Decides whether filtered content needs filter nodes, then builds them or rewrites the drawing.
 * Both kinds of filter value go through resolved_filters first, so wrap_in_filters sees a single
 * list form. maybe_wrap_in_filters asks needs_filter before wrapping, while add_filters wraps
 * without asking. The rewriting walks return a new drawing and leave their input as it was;
 * strip_direct_image_filters also adds to the caller's image table.
 */
#include "paint/filter_add.h"

#include <algorithm>

#include "base/abort.h"
#include "base/stack_guard.h"

namespace zelvar::writepdf::filter_add {

namespace fp = css::filter_props;

namespace {

// Looks at the list as given: resolved_filters turns an empty simple list into one entry without
// functions, so the size of its result would read 1.
bool list_empty(const filter::filter_kind& k) {
  if (const auto* s = std::get_if<filter::simple>(&k)) return s->list.empty();
  return std::get<filter::resolved>(k).list.empty();
}

// Whether the content is nothing but images carrying `f` themselves, clip
// paths, state and transformation changes in plain wrappers; `images`
// counts the images met.
bool only_images_with(const gir::graphics_object& g, const filter::direct_image_filter& f, int& images) {
  return stack_guard::run([&]() -> bool {
    const auto& v = g.get().v;
    if (const auto* c = std::get_if<gir::compound>(&v)) {
      for (const auto& child : c->children)
        if (!only_images_with(child, f, images)) return false;
      return true;
    }
    if (const auto* a = std::get_if<gir::annotated>(&v)) return only_images_with(a->object, f, images);
    if (const auto* s = std::get_if<gir::special_graphics_state>(&v)) {
      if (const auto* saved = std::get_if<gir::save_graphics_state>(&s->op))
        return only_images_with(saved->object, f, images);
      return true;
    }
    if (std::holds_alternative<gir::graphics_state>(v) || std::holds_alternative<gir::text_state>(v)) return true;
    if (const auto* p = std::get_if<gir::path_object>(&v)) return p->paint == gir::path_paint_op::nop;
    if (const auto* i = std::get_if<gir::image_xobject_do>(&v)) {
      const auto* id = std::get_if<gir::from_image_id>(&*i->image);
      if (!id || id->direct_filter != f) return false;
      // Counted because a drawing of nothing but state changes passes this walk too, and
      // needs_filter wants at least one image. The count is complete only when the walk returns
      // true, since a failing child ends it early.
      ++images;
      return true;
    }
    // Any node not listed above, such as text or a transparency group, counts as content that
    // still needs the filter.
    return false;
  });
}

}  // namespace

std::vector<filter::resolved_filter> resolved_filters(const filter::filter_kind& k) {
  if (const auto* r = std::get_if<filter::resolved>(&k)) return r->list;
  // All functions share one entry, in their order: blur, url, drop-shadow gives one entry holding
  // blur and drop-shadow, and so one filter node rather than two.
  filter::filter_funcs funcs;
  for (const auto& f : std::get<filter::simple>(k).list)
    if (const auto* fn = std::get_if<fp::filter_func>(&f.v)) funcs.funcs.push_back(*fn);
  return {funcs};
}

bool needs_filter(const filter::filter_kind& k, const gir::graphics_object& content) {
  if (list_empty(k)) return false;
  // Settled before the image test: for content that paints nothing, only a filter element in user
  // space can ask for a node.
  if (gir::paints_nothing(content)) return filter::has_user_space_filter_element(k);
  if (auto direct = filter::as_direct_image_filter(resolved_filters(k))) {
    int images = 0;
    if (only_images_with(content, *direct, images) && images > 0) return false;
  }
  return true;
}

gir::graphics_object wrap_in_filters(const std::vector<filter::resolved_filter>& list,
                                     const filter::filter_params& params, const zelvar_filter_resolution& resolution,
                                     gir::conversion conversion, gir::maybe_add_invisible_text invisible,
                                     const gir::graphics_object& content) {
  // State changes in the content are closed in a save, so they end with it and do not reach what
  // is drawn after the node.
  gir::graphics_object out = gir::modifies_graphics_state(content) ? gir::save(content) : content;
  // The first filter applies first, so it wraps the content innermost.
  for (const auto& f : list) out = gir::filter{f, params, resolution, conversion, invisible, out};
  return out;
}

gir::graphics_object maybe_wrap_in_filters(const filter::filter_kind& k, const filter::filter_params& params,
                                           const zelvar_filter_resolution& resolution, gir::conversion conversion,
                                           gir::maybe_add_invisible_text invisible,
                                           const gir::graphics_object& content) {
  // The content comes back exactly as given here, without the save that wrap_in_filters may add.
  if (!needs_filter(k, content)) return content;
  return wrap_in_filters(resolved_filters(k), params, resolution, conversion, invisible, content);
}

gir::graphics_object add_filters(const filter::filter_kind& k, const filter::filter_params& params,
                                 const zelvar_filter_resolution& resolution, gir::conversion conversion,
                                 gir::maybe_add_invisible_text invisible, const gir::graphics_object& content,
                                 image::image_xobjects& images) {
  const auto list = resolved_filters(k);
  // Images are stripped only when the whole list amounts to a direct image filter; otherwise they
  // keep what they carry and the image table is untouched.
  const gir::graphics_object body =
      filter::as_direct_image_filter(list) ? strip_direct_image_filters(content, images) : content;
  return wrap_in_filters(list, params, resolution, conversion, invisible, body);
}

gir::graphics_object strip_direct_image_filters(const gir::graphics_object& g, image::image_xobjects& images) {
  return stack_guard::run([&]() -> gir::graphics_object {
    const auto& v = g.get().v;
    if (const auto* c = std::get_if<gir::compound>(&v)) {
      gir::compound out;
      out.children.reserve(c->children.size());
      for (const auto& child : c->children) out.children.push_back(strip_direct_image_filters(child, images));
      return out;
    }
    if (const auto* a = std::get_if<gir::annotated>(&v))
      return gir::annotated{strip_direct_image_filters(a->object, images), a->annotation};
    if (const auto* s = std::get_if<gir::special_graphics_state>(&v)) {
      if (const auto* saved = std::get_if<gir::save_graphics_state>(&s->op))
        return gir::save(strip_direct_image_filters(saved->object, images));
      return g;
    }
    if (const auto* t = std::get_if<gir::transparency_group>(&v)) {
      // Copying the whole group keeps its mask and other settings; only the body is replaced.
      gir::transparency_group out = *t;
      out.group.transp_group_body = strip_direct_image_filters(t->group.transp_group_body, images);
      return out;
    }
    if (const auto* i = std::get_if<gir::image_xobject_do>(&v)) {
      const auto* id = std::get_if<gir::from_image_id>(&*i->image);
      if (!id || !id->direct_filter) return g;
      // The unfiltered image is registered under the same id that the new node carries, so the
      // node must use the name returned here.
      const std::string name = image::add_image_xobject(id->image, std::nullopt, id->conversion, images);
      return gir::image_xobject_do{{name}, gir::from_image_id{id->image, std::nullopt, id->conversion}};
    }
    return g;
  });
}

std::optional<separate_top_layer> separate_top_layer_of(const filter::filter_kind& k) {
  const auto list = resolved_filters(k);
  if (list_empty(k) || list.size() != 1) return std::nullopt;
  if (std::holds_alternative<filter::filter_element_ref>(list.front()))
    abort::abort("SVG filter effects are not built yet");
  const auto& funcs = std::get<filter::filter_funcs>(list.front()).funcs;
  // With a blur before the shadow, for example, there are two functions, and the source to keep on
  // top would no longer be the unchanged content.
  if (funcs.size() != 1) return std::nullopt;
  const auto* shadow = std::get_if<fp::drop_shadow>(&funcs.front());
  // The layers flag set means the shadow is drawn without its source.
  if (!shadow || shadow->layers) return std::nullopt;
  // Changed on a copy, so the caller's filter still has the flag unset. The result is a resolved
  // list of one entry with this one function.
  fp::drop_shadow alone = *shadow;
  alone.layers = true;
  return separate_top_layer{filter::resolved{{filter::filter_funcs{{alone}}}}, std::nullopt,
                            color_interpolation_filters::sRGB};
}

gir::graphics_object without_marking(const gir::graphics_object& g) {
  return stack_guard::run([&]() -> gir::graphics_object {
    const auto& v = g.get().v;
    if (const auto* c = std::get_if<gir::compound>(&v)) {
      gir::compound out;
      out.children.reserve(c->children.size());
      for (const auto& child : c->children) out.children.push_back(without_marking(child));
      return out;
    }
    if (const auto* a = std::get_if<gir::annotated>(&v)) {
      // The walk goes on into the object of a dropped wrapper, so nested markings go too; other
      // annotations stay around the rewritten object.
      if (std::holds_alternative<gir::marked_content>(a->annotation) ||
          std::holds_alternative<gir::marked_artifact>(a->annotation))
        return without_marking(a->object);
      return gir::annotated{without_marking(a->object), a->annotation};
    }
    if (const auto* s = std::get_if<gir::special_graphics_state>(&v)) {
      if (const auto* saved = std::get_if<gir::save_graphics_state>(&s->op)) return gir::save(without_marking(saved->object));
      return g;
    }
    if (const auto* t = std::get_if<gir::transparency_group>(&v)) {
      gir::transparency_group out = *t;
      out.group.transp_group_body = without_marking(t->group.transp_group_body);
      // A mask made from a group holds a drawing of its own, which may contain marked content as
      // well.
      if (auto* m = std::get_if<gir::soft_mask_from_group>(&out.mask))
        m->group.transp_group_body = without_marking(m->group.transp_group_body);
      return out;
    }
    // Filter nodes are entered too, unlike in strip_direct_image_filters, because their content
    // can carry markings.
    if (const auto* f = std::get_if<gir::filter>(&v)) {
      gir::filter out = *f;
      out.content = without_marking(f->content);
      return out;
    }
    return g;
  });
}

bool draws_content_unfiltered(const gir::filter& f) {
  const auto* funcs = std::get_if<filter::filter_funcs>(&*f.resolved);
  if (!funcs) return true;
  // The layers flag set means the shadow is drawn without its source.
  return std::none_of(funcs->funcs.begin(), funcs->funcs.end(), [](const fp::filter_func& fn) {
    // One such shadow anywhere in the list is enough to give false; an empty list gives true.
    const auto* shadow = std::get_if<fp::drop_shadow>(&fn);
    return shadow && shadow->layers;
  });
}

gir::path_object region_clip_path(const matrix::matrix& m, const filter::coords_rect& r) {
  const double x = r.coords_minx, y = r.coords_miny, w = r.coords_w, h = r.coords_h;
  const auto p = matrix::transform_rect_corners(m, {x, y}, {x + w, y + h});
  gir::subpath path;
  if (auto box = matrix::is_axis_aligned_rect(p[0], p[1], p[2], p[3], 1e-4)) {
    // With a matrix that doubles both axes, a region at 10, 20 sized 30 by 40 has corners 20, 40
    // and 80, 120, so the rectangle is 60 wide and 80 high.
    path = gir::rect{box->first, box->second.x - box->first.x, box->second.y - box->first.y};
  } else {
    gir::segments segs{{gir::lineto{p[1]}, gir::lineto{p[2]}, gir::lineto{p[3]}}, true};
    path = gir::moveto{p[0], segs};
  }
  return gir::path_object{{path}, gir::clip_path_op::modify_clip_path_evenodd, gir::path_paint_op::nop};
}

}  // namespace zelvar::writepdf::filter_add
