#include "fixture.h"

#include <stdexcept>

#include "log/server_log.h"


namespace zelvar::test {

files_fixture::files_fixture() {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
  auto options = resource::loader::default_loader_options("t", resource::loader::use_network::dont_use_network,
                                                          resource::loader::local_files::use_local_files{});
  ld = resource::loader::new_loader(g, options, {dir.path.string()}, {dir.path.string()}, {}).value();
}

memory_pdf::memory_pdf(std::optional<pdf::profile::pdf_profile> profile, pdf::pdf_version version)
    : buffer(std::make_unique<pdf::buffer_t>(nullptr, 4096)) {
  auto opened = pdf::begin_pdf(*buffer, version, profile, "id", std::nullopt, false, nullptr);
  if (!opened) throw std::runtime_error(opened.message());
  writer = std::move(*opened);
}

std::string memory_pdf::object(std::int64_t n) const {
  const std::string all = text();
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const auto at = all.find(head);
  if (at == std::string::npos) return {};
  const auto start = at + head.size();
  return all.substr(start, all.find("\nendobj", start) - start);
}

test_writer::test_writer()
    : loader(make_loader(log.handle)), ctx(test_context(log.handle, loader, painter, rasteriser)) {}

std::optional<std::string> test_writer::write(const writepdf::pdf_document& doc,
                                              metadata::identify_pdf_profile flag) {
  pdf::buffer_t out(nullptr, 65536);
  if (!writepdf::write_output_with_threads(ctx, &out, doc, flag)) return std::nullopt;
  return std::string(out.view());
}

}  // namespace zelvar::test
