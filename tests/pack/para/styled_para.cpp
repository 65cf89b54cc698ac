#include "styled_para.h"

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "../../prepack/styled_docs.h"
#include "prepack/prepare.h"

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

}  // namespace zelvar::test::para
