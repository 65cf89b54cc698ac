#include "styled_para.h"

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "../../prepack/styled_docs.h"
#include "fonts/job_fonts.h"
#include "prepack/prepare.h"
#include "resource/loader.h"

namespace zelvar::test::para {

const prepack::block& styled_first_para(const std::string& body, const std::string& css) {
  namespace pp = prepack;
  using pp::testing::job;
  // Never freed: the shared records' release queue is thread-local and is
  // gone before static objects are destroyed at exit.
  static auto& kept = *new std::deque<pp::prepared>;
  pp::prepare_env env{job().log.handle, job().loader, job().fonts, {}, nullptr, hostjs::host_js_disabled{}, nullptr, {}};
  kept.push_back(pp::prepare_documents(env, {pp::testing::styled_at("file:///fl.html", pp::testing::page(body, css))},
                                       images::init_images({})));
  std::deque<const pp::block*> todo;
  for (const auto& b : kept.back().documents.at(0).pack_doc_content.at(0).content) todo.push_back(&b);
  while (!todo.empty()) {
    const pp::block* b = todo.front();
    todo.pop_front();
    if (std::holds_alternative<pp::bcontent_alt::para>(b->block_content)) return *b;
    if (const auto* bs = std::get_if<pp::bcontent_alt::blocks>(&b->block_content))
      for (const auto& c : bs->content) todo.push_back(&c);
  }
  throw std::runtime_error("styled_first_para: no paragraph in " + body);
}

// The installed fonts under the data folder's font sheet, as a conversion
// sets them up: the preparation's own font context selects no faces.
const fonts::fonts& styled_fonts() {
  static const fonts::fonts f = [] {
    namespace ld = resource::loader;
    const log::log& g = prepack::testing::job().log.handle;
    auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                              ld::local_files::use_local_files{});
    static const auto loader = ld::new_loader(g, options, {ZELVAR_DATA_DIR}, {ZELVAR_DATA_DIR}, {});
    if (!loader) throw std::runtime_error(loader.message());
    auto made = fonts::setup_job_fonts(g, *loader, true);
    if (!made) throw std::runtime_error(made.message());
    return *made;
  }();
  return f;
}

}  // namespace zelvar::test::para
