// Transparency groups written as form XObjects: order and names, bounding
// boxes handed down to nested groups, group colour spaces, parent-tree keys.
#include "paint/transparency_group.h"
#include "paint/writegir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "base/abort.h"
#include "image/icc_cache.h"
#include "pdf/content_item.h"
#include "support/kept_log.h"
#include "writepdf/device_colors.h"

namespace zelvar::writepdf::transparency_group {
namespace {

using namespace gir;

graphics_object unit_fill() { return fill_nonzero_subpath(rect{{0, 0}, 1, 1}); }
graphics_object group_node(graphics_object body, transparency_group_colorspace cs = {},
                           std::optional<gir_bbox::corners> bbox = std::nullopt) {
  return gir::transparency_group{transparency_group_xobject{std::move(body), bbox, cs}, gir::none{}};
}

// One document with its colour set-up, writing uncompressed so that the
// group streams can be read back.
struct doc {
  explicit doc(bool tagged = false) : loader(test::make_loader(log.handle)), buffer(nullptr, 4096) {
    auto opened = pdf::begin_pdf(buffer, pdf::pdf_version::pdf_1_7, std::nullopt, "id", std::nullopt, tagged, nullptr);
    if (!opened) throw std::runtime_error(opened.message());
    writer = std::move(*opened);
  }
  test::kept_log log;
  resource::loader::loader loader;
  pdf::buffer_t buffer;
  std::unique_ptr<pdf::pdf_writer> writer;
  device_colors::device_colors dc;
  icc_cache::icc_cache icc;
  colorspace::colorspace_map map;
  group_settings settings() { return {log.handle, loader, false, dc, icc, nullptr}; }

  // The groups a page drew, written with a 100 x 50 default box.
  std::vector<std::pair<std::string, pdf::ref>> write(const graphics_object& page_content,
                                                      std::optional<pdf::ref> page = std::nullopt) {
    pdf::content::gs state = pdf::content::new_gs(false);
    auto groups = new_transparency_groups();
    pdf::buffer_t out(nullptr, 256);
    writegir::write_gir(page, pdf::ref{1}, out, page_content, colorconv::simple_colorconv_dest::no_color_conversion,
                        writegir::stream_state{state, groups, map, writer->limits});
    return write_used_groups(settings(), {{0, 0}, {100, 50}}, page, groups, map, *writer);
  }
  std::string object(const pdf::ref& r) const {
    const std::string all(buffer.view());
    const std::string head = "\n" + std::to_string(r.index) + " 0 obj\n";
    const auto at = all.find(head);
    if (at == std::string::npos) return {};
    return all.substr(at + head.size(), all.find("\nendobj", at + head.size()) - at - head.size());
  }
};

// The reference a Resources dictionary gives a name: "/<name> <n> 0 R".
pdf::ref named_ref(const std::string& resources, const std::string& name) {
  const auto at = resources.find("/" + name + " ");
  if (at == std::string::npos) return pdf::ref{-1};
  return pdf::ref{std::stoll(resources.substr(at + name.size() + 2))};
}

TEST(TransparencyGroups, WrittenInNameOrderAnsweredInReverse) {
  doc d;
  std::vector<graphics_object> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(group_node(unit_fill()));
  auto pairs = d.write(compound{twelve});
  std::vector<std::string> names;
  std::map<std::string, std::int64_t> index;
  for (const auto& [n, r] : pairs) {
    names.push_back(n);
    index[n] = r.index;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TG9", "TG8", "TG7", "TG6", "TG5", "TG4", "TG3", "TG2", "TG12",
                                             "TG11", "TG10", "TG1"}));
  // References are reserved in name order.
  EXPECT_LT(index["TG1"], index["TG10"]);
  EXPECT_LT(index["TG12"], index["TG2"]);
}

TEST(TransparencyGroups, DictionaryBoxAndNestedGroups) {
  doc d;
  // An inherited group with no box holding a group with none either.
  auto pairs = d.write(group_node(append(unit_fill(), group_node(unit_fill()))));
  ASSERT_EQ(pairs.size(), 1u);
  const std::string outer = d.object(pairs[0].second);
  EXPECT_NE(outer.find("/Type /XObject\n/Subtype /Form\n/FormType 1\n/Resources "), std::string::npos) << outer;
  EXPECT_NE(outer.find("/BBox [0 0 100 50]\n/Group <</Type /Group\n/S /Transparency\n/I true>>"), std::string::npos)
      << outer;
  EXPECT_EQ(outer.find("StructParents"), std::string::npos);
  EXPECT_NE(outer.find("/TG1 Do"), std::string::npos);
  // The nested group is written after the outer group's Resources, which
  // name it, and has the same box.
  const std::string resources = d.object(pdf::ref{pairs[0].second.index + 1});
  const pdf::ref nested = named_ref(resources, "TG1");
  EXPECT_GT(nested.index, pairs[0].second.index + 1);
  EXPECT_NE(d.object(nested).find("/BBox [0 0 100 50]"), std::string::npos) << d.object(nested);

  // A group's own box wins, and is handed to its nested groups.
  doc boxed;
  auto p2 = boxed.write(group_node(group_node(unit_fill()), {}, gir_bbox::corners{{1, 2}, {3, 4}}));
  EXPECT_NE(boxed.object(p2[0].second).find("/BBox [1 2 3 4]"), std::string::npos);
  const pdf::ref nested2 = named_ref(boxed.object(pdf::ref{p2[0].second.index + 1}), "TG1");
  EXPECT_NE(boxed.object(nested2).find("/BBox [1 2 3 4]"), std::string::npos);
}

TEST(TransparencyGroups, GroupColourSpaces) {
  using gcs = transparency_group_colorspace;
  {
    doc d;
    auto p = d.write(group_node(unit_fill(), gcs::transparency_group_colorspace_for_clippath_mask));
    EXPECT_NE(d.object(p[0].second).find("/I true\n/CS /DeviceGray>>"), std::string::npos);
  }
  {
    doc d;
    auto p = d.write(group_node(unit_fill(), gcs::transparency_group_colorspace_sRGB));
    const auto srgb = colorspace::srgb_colorspace_ref(d.map, *d.writer);
    ASSERT_TRUE(srgb);
    EXPECT_NE(d.object(p[0].second).find("/CS [/ICCBased " + std::to_string(srgb->index) + " 0 R]"),
              std::string::npos)
        << d.object(p[0].second);
  }
  {
    doc d;
    try {
      d.write(group_node(unit_fill(), gcs::transparency_group_colorspace_match_colorconv_target));
      ADD_FAILURE() << "no error";
    } catch (const abort::program_error& e) {
      EXPECT_STREQ(e.what(), "write_transparency_group: missing colorconv");
    }
  }
}

TEST(TransparencyGroups, ParentTreeKeysWithAStructureTree) {
  doc d(true);
  auto item = pdf::content_item::new_content_item(true);
  pdf::content_item::reference_content_item(item, 7, pdf::marked_content_tag_from_parent{"P"});
  graphics_object tagged = annotated{unit_fill(), marked_content{pdf::marked_content_tag_from_parent{"P"}, item, {}}};
  // One group with no tagged content, one with.
  auto pairs = d.write(compound{{group_node(unit_fill()), group_node(tagged)}}, pdf::ref{3});
  ASSERT_EQ(pairs.size(), 2u);
  for (const auto& [n, r] : pairs) EXPECT_NE(d.object(r).find("/StructParents "), std::string::npos) << n;
  // Only the group that assigned an MCID has a parent-tree entry.
  ASSERT_EQ(d.writer->parent_tree.size(), 1u);
  EXPECT_EQ(std::get<pdf::struct_parents>(d.writer->parent_tree.begin()->second), (pdf::struct_parents{{0, 7}}));
}

}  // namespace
}  // namespace zelvar::writepdf::transparency_group
