/*
 * Wraps the loader's set-up and loading calls so that tests can state their expectations as plain
 * text. Options from options_with go into make_loader, and the loader it returns goes into
 * load_text, which folds success and failure into one string.
 */
#include "support.h"

#include <fstream>
#include <random>

#include <gtest/gtest.h>

namespace zelvar::test {

resource::loader::loader_options options_with(resource::loader::use_network network,
                                              resource::loader::use_local_files files) {
  return resource::loader::default_loader_options("zelvar-test", network, std::move(files));
}

resource::loader::loader make_loader(const log::log& g, resource::loader::loader_options options,
                                     const std::string& prefix) {
  // The same prefix serves both arguments, so the loader's own files resolve alike with and
  // without replay.
  auto made = resource::loader::new_loader(g, options, {prefix}, {prefix}, {});
  if (!made) throw std::runtime_error("new_loader failed: " + made.message());
  return *made;
}

std::string load_text(const log::log& g, const resource::loader::loader& l, const resource::locator::locator& target) {
  auto r = resource::loader::load_bytes(g, l, resource::loader::resource_description::document, target);
  if (auto* e = std::get_if<resource::loader::load_error>(&r)) return "error: " + e->message;
  return std::string(std::get<bytes::bytes>(r).view());
}

}  // namespace zelvar::test
