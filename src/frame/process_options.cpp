// From the parsed option table to the command to run: the derived log,
// loader, HTTP and engine settings, the job, the choice of the command, the
// output destination and the inputs.
#include <algorithm>
#include <cctype>
#include <utility>

#include "base/keyword.h"
#include "css/props/box.h"
#include "css/props/longhands.h"
#include "css/props/page.h"
#include "css/syntax/parse_values.h"
#include "frame/constants.h"
#include "frame/options.h"
#include "resource/locator.h"
#include "resource/remap.h"
#include "resource/urlspec.h"

namespace zelvar::zelvar_main::options {

namespace {

using o = option;
namespace locator = resource::locator;
namespace loader = resource::loader;
using server_type = log::server_log::server_log_type;

locator::locator command_line_locator(std::string_view text) {
  return locator::parse_url_or_path(text, locator::path_or_url::path_or_url, std::nullopt,
                                    locator::locator_origin::command_line_origin);
}

std::string quoted_option(std::string_view name) { return "`--" + std::string(name) + "'"; }

log_options make_log_options(const log::log& g, const option_table& t) {
  log_options out = default_log_options();
  auto& v = out.log_verbosity;
  v.base = t.boolean(o::debug)     ? log::verbosity_base::debug
           : t.boolean(o::verbose) ? log::verbosity_base::verbose
                                   : log::verbosity_base::normal;
  if (!t.boolean(o::warn_css_unknown)) v.options.insert(log::verbosity_option::no_warn_css_unknown);
  if (!t.boolean(o::warn_css_unsupported)) v.options.insert(log::verbosity_option::no_warn_css_unsupported);
  if (!t.boolean(o::warn_css_other)) v.options.insert(log::verbosity_option::no_warn_css_other);
  auto& f = out.log_fail_opts;
  f.fail_dropped_content = t.boolean(o::fail_dropped_content);
  f.fail_missing_resources = t.boolean(o::fail_missing_resources);
  f.fail_missing_glyphs = t.boolean(o::fail_missing_glyphs);
  f.fail_stripped_transparency = t.boolean(o::fail_stripped_transparency);
  f.fail_pdf_profile_error = t.boolean(o::fail_pdf_profile_error);
  f.fail_pdf_tag_error = t.boolean(o::fail_pdf_tag_error);

  const auto& log_file = t.maybe_text_value(o::log);
  if (t.boolean(o::server)) {
    out.log_type = server_log{t.boolean(o::silent) ? server_type::server_log_quiet : server_type::server_log_progress,
                              log_file};
  } else if (const auto& kind = t.maybe_text_value(o::structured_log)) {
    static const std::pair<std::string_view, server_type> kinds[] = {
        {"normal", server_type::server_log_normal},
        {"quiet", server_type::server_log_quiet},
        {"progress", server_type::server_log_progress},
        {"buffered", server_type::server_log_buffered},
    };
    const auto* found = std::find_if(std::begin(kinds), std::end(kinds),
                                     [&](const auto& k) { return k.first == *kind; });
    if (found != std::end(kinds)) {
      out.log_type = server_log{found->second, log_file};
    } else {
      log::warning(g, log::internal{}, "unknown value for --structured-log: " + *kind);
      out.log_type = stderr_log{};
    }
  } else if (log_file) {
    out.log_type = file_log{*log_file};
  }
  return out;
}

resource::replay::replay_options make_replay_options(const log::log& g, const option_table& t) {
  const auto& replay = t.maybe_text_value(o::replay);
  const auto& capture = t.maybe_text_value(o::capture);
  if (replay && capture) {
    log::warning(g, log::internal{},
                 "--replay and --capture options cannot be specified together: both will be disabled");
    return resource::replay::replay_none{};
  }
  if (replay) return resource::replay::replay_load{*replay};
  if (capture) return resource::replay::replay_save{*capture};
  return resource::replay::replay_none{};
}

// One --auth value: a URL holding user, password and server.
void add_auth_url(const log::log& g, const std::string& value, http::auth_patterns& patterns) {
  auto warn = [&](const std::string& text) { log::warning(g, log::internal{}, text); };
  const bool scheme_written = value.starts_with("http:") || value.starts_with("https:");
  // A value without a scheme is read as if it were "http:" so that the
  // parser sees a server; the entry then matches either scheme.
  std::string text = value;
  if (!scheme_written) text = (value.starts_with("//") ? "http:" : "http://") + value;
  auto parsed = urlspec::parse_url(text, urlspec::no_base{});
  if (!parsed) return warn("--auth option ignored: " + parsed.message());
  const urlspec::url& u = *parsed;
  if (u.cannot_be_a_base_url || !std::holds_alternative<urlspec::path>(u.path))
    return warn("--auth option ignored");
  if (!u.host || u.host->empty()) return warn("--auth option is missing host");
  if (u.scheme != "http" && u.scheme != "https") return warn("--auth option has unsupported scheme");

  http::auth_pattern pattern{http::match_any{}, http::match_exact<std::string>{*u.host}, http::match_any{}};
  if (scheme_written) {
    pattern.pat_scheme = http::match_exact<std::string>{u.scheme};
    const std::uint16_t default_port = u.scheme == "https" ? 443 : 80;
    pattern.pat_port = http::match_exact<std::uint16_t>{u.port.value_or(default_port)};
  } else if (u.port) {
    pattern.pat_port = http::match_exact<std::uint16_t>{*u.port};
  }
  const auto& segments = std::get<urlspec::path>(u.path).path_segments;
  if (!(segments.empty() || (segments.size() == 1 && segments[0].empty())))
    warn("path ignored in --auth option");
  if (u.query) warn("query ignored in --auth option");
  if (u.fragment) warn("fragment ignored in --auth option");
  patterns.emplace_back(std::move(pattern), http::make_userpwd(u.username, u.password));
}

http::http_options make_http_options(const log::log& g, const option_table& t, const std::string& prefix) {
  http::http_options h = loader::default_http_options(constants::user_agent());
  h.curl_verbose = t.boolean(o::curl_verbose);
  h.http_auth_preemptive = t.boolean(o::auth_preemptive);
  h.http_proxy = t.maybe_text_value(o::http_proxy);
  h.cookies = t.list(o::cookie);
  h.cookie_file = t.maybe_text_value(o::cookie_file);
  h.ssl_capath = t.maybe_text_value(o::ssl_capath);
  h.ssl_blindly_trust_server = t.boolean(o::insecure);
  h.ssl_no_revoke = t.boolean(o::ssl_no_revoke);
  h.ssl_revoke_best_effort = t.boolean(o::ssl_revoke_best_effort);
  h.follow_redirects = t.boolean(o::redirects);

  h.http_auth_methods.clear();
  std::string_view methods = t.text(o::auth_method);
  while (!methods.empty()) {
    const auto comma = methods.find(',');
    const std::string_view piece = methods.substr(0, comma);
    methods = comma == std::string_view::npos ? std::string_view{} : methods.substr(comma + 1);
    if (piece.empty()) continue;
    std::string_view trimmed = piece;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
    if (auto m = http::parse_auth_method(keyword::ascii_lower(trimmed)))
      h.http_auth_methods.insert(*m);
    else
      log::warning(g, log::internal{}, "unrecognised --auth-method: " + std::string(piece));
  }

  if (const auto& timeout = t.maybe_integer_value(o::http_timeout); timeout && *timeout > 0)
    h.http_timeout = static_cast<int>(std::min<std::int64_t>(*timeout, 1 << 30));
  else
    h.http_timeout.reset();
  h.ssl_cacert = t.maybe_text_value(o::ssl_cacert).value_or(prefix + "/etc/curl-ca-bundle.crt");

  if (const auto& cert = t.maybe_text_value(o::ssl_cert)) {
    const bool drive = cert->size() >= 2 && std::isalpha(static_cast<unsigned char>((*cert)[0])) && (*cert)[1] == ':';
    const bool has_directory = cert->find('/') != std::string::npos;
    http::ssl_cert_options c;
    c.ssl_cert = (cert->starts_with("/") || drive || has_directory) ? *cert : "./" + *cert;
    c.ssl_cert_type = t.maybe_text_value(o::ssl_cert_type_value);
    c.ssl_key = t.maybe_text_value(o::ssl_key);
    c.ssl_key_type = t.maybe_text_value(o::ssl_key_type_value);
    c.ssl_key_password = t.maybe_text_value(o::ssl_key_password);
    h.ssl_cert_options = std::move(c);
  }

  const std::string& version = t.text(o::ssl_version_value);
  if (auto v = http::parse_ssl_version(version)) {
    h.ssl_version = *v;
  } else {
    log::warning(g, log::internal{}, "unknown value for --ssl-version: " + version);
    h.ssl_version = http::ssl_version::default_;
  }
  h.user_agent = t.maybe_text_value(o::user_agent).value_or(constants::user_agent());

  const std::int64_t prefetch = t.integer(o::prefetch_threads);
  h.parallel_downloads = http::parallel_download_threads{
      t.boolean(o::parallel_downloads) && prefetch >= 1 ? static_cast<int>(std::min<std::int64_t>(prefetch, 16)) : 0};

  http::auth_patterns patterns;
  for (const auto& value : t.list(o::auth)) add_auth_url(g, value, patterns);
  const auto& user = t.maybe_text_value(o::auth_user);
  const auto& password = t.maybe_text_value(o::auth_password);
  if (user || password)
    patterns = add_auth_user(g, user.value_or(""), password.value_or(""), t.maybe_text_value(o::auth_server),
                             t.maybe_text_value(o::auth_scheme), std::move(patterns));
  h.auth_patterns = std::move(patterns);
  return h;
}

std::optional<doctype::doctype> input_doctype(const std::string& text) {
  const std::string lower = keyword::ascii_lower(text);
  if (lower == "html4" || lower == "html-old") return doctype::doctype::html4;
  if (lower == "htm" || lower == "html" || lower == "html-new" || lower == "html5") return doctype::doctype::html5;
  if (lower.starts_with("auto")) return std::nullopt;
  return doctype::doctype::xml;
}

std::vector<xml::locator_ref> locator_refs(const std::vector<std::string>& texts) {
  std::vector<xml::locator_ref> out;
  for (auto& loc : parse_locators(texts)) out.push_back(std::make_shared<const locator::locator>(std::move(loc)));
  return out;
}

// The page size and margins given on the command line become page
// declarations of the user origin; text that does not parse is reported and
// left out.
template <class Decl>
css::page::page_property margin_decl(const css::box::spec_margin& side) {
  return css::page::alt::style_prop{css::property::property{Decl{css::property::spec<css::box::spec_margin>{
      css::property::spec<css::box::spec_margin>::value{side}}}}};
}

css::page::page_declarations page_declarations_from_options(const log::log& g, const option_table& t) {
  css::page::page_declarations decls;
  const double weight = css::declaration_weight(css::origin_priority(css::origin::user, false), css::specific{}, 0);
  const auto blank = locator::parse_absolute("about:blank");
  auto add = [&](css::page::page_property p) { decls.list.push_back({std::move(p), weight}); };
  if (const auto& text = t.maybe_text_value(o::page_size)) {
    std::optional<css::page::paper> paper;
    if (auto v = css::parser::parse_value_string(blank, *text)) paper = css::page::parse_size(*v);
    if (paper)
      add(css::page::alt::size{css::property::spec<css::page::paper>{css::property::spec<css::page::paper>::value{*paper}}});
    else
      log::warning(g, log::internal{}, "invalid --page-size: " + *text);
  }
  if (const auto& text = t.maybe_text_value(o::page_margin)) {
    std::optional<css::box::edges<css::box::spec_margin>> sides;
    if (auto v = css::parser::parse_value_string(blank, *text)) sides = css::box::parse_margin_shorthand(*v);
    if (sides) {
      namespace p = css::property;
      add(margin_decl<p::margin_top>(sides->top));
      add(margin_decl<p::margin_bottom>(sides->bottom));
      if (t.boolean(o::mirror_margins)) {
        add(margin_decl<p::margin_outside>(sides->right));
        add(margin_decl<p::margin_inside>(sides->left));
      } else {
        add(margin_decl<p::margin_right>(sides->right));
        add(margin_decl<p::margin_left>(sides->left));
      }
    } else {
      log::warning(g, log::internal{}, "invalid --page-margin: " + *text);
    }
  }
  return decls;
}

job::input_options make_input_options(const log::log& g, const option_table& t) {
  job::input_options in;
  in.input_doctype = input_doctype(t.text(o::input));
  if (const auto& base = t.maybe_text_value(o::baseurl)) in.input_base = command_line_locator(*base);
  auto& s = in.doc_style_info;
  s.media_type = keyword::ascii_lower(t.text(o::media));
  s.user_style_sheets = locator_refs(t.list(o::style));
  s.user_scripts = locator_refs(t.list(o::script));
  s.use_default_style = t.boolean(o::default_style);
  s.use_author_style = t.boolean(o::author_style);
  s.use_author_scripts = t.boolean(o::javascript);
  if (auto pdecls = page_declarations_from_options(g, t); !pdecls.list.empty())
    s.cmdline_pdecls = std::make_shared<const css::page::page_declarations>(std::move(pdecls));
  if (const auto& passes = t.maybe_integer_value(o::max_passes)) {
    if (*passes < 1) {
      log::error(g, log::internal{}, "invalid value for option " + quoted_option("max-passes"));
      s.maybe_max_passes = 1;
    } else {
      s.maybe_max_passes = static_cast<int>(std::min<std::int64_t>(*passes, 1 << 30));
    }
  }
  in.html_options.iframes = t.boolean(o::iframes);
  const bool xinclude = t.boolean(o::xinclude);
  const std::string& external = t.text(o::xml_external_resources_value);
  in.xml_options = xml::xml_options{{xinclude}, {external == "yes" ? true : external == "no" ? false : xinclude}, {true}};
  return in;
}

job::output_dest output_text_dest(const std::string& text) {
  if (text == "-") return job::stdout_{};
  return job::file{virtual_path::physical_path{text}};
}

}  // namespace

std::vector<locator::locator> parse_locators(const std::vector<std::string>& texts) {
  std::vector<locator::locator> out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.push_back(command_line_locator(text));
  return out;
}

std::vector<job::input_doc> make_input_docs(const job::input_options& options,
                                            const std::vector<std::string>& arguments) {
  std::vector<job::input_doc> docs;
  docs.reserve(arguments.size());
  for (const auto& arg : arguments) {
    if (arg == "-")
      docs.push_back(job::input_doc{options, job::stdin_{}});
    else
      docs.push_back(job::input_doc{options, command_line_locator(arg)});
  }
  return docs;
}

http::auth_patterns add_auth_user(const log::log& g, const std::string& user, const std::string& password,
                                  const std::optional<std::string>& server, const std::optional<std::string>& scheme,
                                  http::auth_patterns patterns) {
  http::auth_pattern pattern{http::match_any{}, http::match_any{}, http::match_any{}};
  if (scheme) {
    if (*scheme != "http" && *scheme != "https") {
      log::warning(g, log::internal{}, "--auth-scheme option has unsupported scheme");
      return patterns;
    }
    pattern.pat_scheme = http::match_exact<std::string>{*scheme};
  }
  if (server) {
    std::vector<std::string_view> pieces;
    std::string_view rest = *server;
    for (;;) {
      const auto colon = rest.find(':');
      pieces.push_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest = rest.substr(colon + 1);
    }
    auto invalid = [&] {
      log::warning(g, log::internal{}, "--auth-server value is invalid");
      return patterns;
    };
    if (pieces.size() > 2) return invalid();
    auto host = urlspec::host_parser(true, pieces[0]);
    if (!host) return invalid();
    pattern.pat_host = http::match_exact<std::string>{*host};
    if (pieces.size() == 2) {
      auto port = urlspec::parse_port(pieces[1]);
      if (!port) return invalid();
      pattern.pat_port = http::match_exact<std::uint16_t>{*port};
    }
  }
  patterns.emplace_back(std::move(pattern), http::userpwd{user, password});
  return patterns;
}

options process_options(const log::log& g, std::string_view program_directory,
                        const path_parser::parsed_path& current_directory,
                        const std::vector<std::string>& arguments) {
  auto parsed = parse_arguments(arguments);
  if (!parsed) return error{parsed.message()};
  const option_table& t = parsed->table;
  const std::vector<std::string>& inputs = parsed->inputs;

  // Derived settings.
  const std::string prefix = installation_prefix(t, program_directory);
  log_options log_opts = make_log_options(g, t);

  engine::engine_options engine_opts;
  engine_opts.prefix = virtual_path::physical_path{prefix};
  engine_opts.curdir = current_directory;
  auto& lo = engine_opts.loader_options;
  lo.network = t.boolean(o::network) ? loader::use_network::use_network : loader::use_network::dont_use_network;
  if (!t.boolean(o::local_files))
    lo.local_files = loader::local_files::dont_use_local_files{};
  else if (const auto& root = t.maybe_text_value(o::fileroot))
    lo.local_files = loader::local_files::use_local_files_fileroot{*root};
  else
    lo.local_files = loader::local_files::use_local_files{};
  lo.remap_patterns = remap::parse_remap_options(g, t.list(o::remap));
  lo.replay_options = make_replay_options(g, t);
  lo.http_options = make_http_options(g, t, prefix);
  engine_opts.system_fonts = t.boolean(o::system_fonts) ? engine::use_system_fonts_opt::use_system_fonts
                                                        : engine::use_system_fonts_opt::dont_use_system_fonts;
  engine_opts.dpi = static_cast<int>(t.integer(o::css_dpi_value));

  const job::input_options input_opts = make_input_options(g, t);
  const metadata::metadata meta = make_metadata(t);
  const metadata::pdf_options pdf_opts = make_pdf_options(t);
  const raster_options::raster_options raster_opts = make_raster_options(t);

  auto run_it = [&](command_t c) { return options{run{log_opts, engine_opts, std::move(c)}}; };

  // The choice of the result.
  if (t.boolean(o::help)) return help{};
  if (t.boolean(o::credits)) return credits{};
  if (t.boolean(o::version)) return run_it(command::version{});
  if (t.boolean(o::scanfonts)) return run_it(command::scanfonts{inputs});
  if (t.boolean(o::shell)) return run_it(command::shell{inputs});
  if (t.maybe_text_value(o::ssl_cert) && !t.maybe_text_value(o::ssl_key))
    return error{"SSL client certificate specified without private key"};
  if (t.boolean(o::control)) {
    if (!inputs.empty()) {
      std::string joined;
      for (const auto& arg : inputs) joined += (joined.empty() ? "" : ", ") + arg;
      return error{"unexpected arguments: " + joined};
    }
    log_opts.log_type = server_log{server_type::server_log_buffered, t.maybe_text_value(o::log)};
    return run_it(command::control{});
  }
  const auto& output = t.maybe_text_value(o::output);
  if (const auto& replay = t.maybe_text_value(o::replay)) {
    if (!output && !raster_opts.raster_output) return error{"no output filename or raster output specified"};
    if (auto message = check_raster_options(raster_opts)) return error{*message};
    std::optional<job::output_dest> dest;
    if (output) dest = output_text_dest(*output);
    return run_it(command::replay{*replay, std::move(dest)});
  }
  if (t.maybe_text_value(o::fileroot) && !t.list(o::remap).empty())
    return error{"incompatible options: --fileroot and --remap"};
  if (auto message = check_raster_options(raster_opts)) return error{*message};

  // A job: its output destination and its inputs.
  job::output_dest dest = job::none{};
  std::vector<job::input_doc> docs;
  const auto& lists = t.list(o::input_list);
  if (lists.empty()) {
    if (output) {
      dest = output_text_dest(*output);
    } else if (raster_opts.raster_output) {
      dest = job::none{};
    } else if (inputs.size() == 1) {
      if (inputs[0] == "-") {
        dest = job::stdout_{};
      } else {
        auto path = locator::file_path(command_line_locator(inputs[0]));
        if (!path) return error{"no output filename specified"};
        dest = job::file{virtual_path::physical_path{output_path_for_input(path->text)}};
      }
    } else {
      return unknown{inputs};
    }
    docs = make_input_docs(input_opts, inputs);
  } else {
    if (output)
      dest = output_text_dest(*output);
    else if (!raster_opts.raster_output)
      return error{"no output filename specified"};
    std::vector<std::string> names;
    for (const auto& list : lists) {
      auto lines = read_input_list(list);
      if (!lines) {
        log::error_in_file(g, list, lines.message());
        return input_list_failed{};
      }
      names.insert(names.end(), lines->begin(), lines->end());
    }
    docs = make_input_docs(input_opts, names);
  }
  if (std::holds_alternative<job::stdout_>(dest) && raster_opts.raster_output &&
      std::holds_alternative<raster_options::stdout_dest>(*raster_opts.raster_output))
    return error{"cannot write both PDF and raster images to standard output"};

  return run_it(command::job{job::job{std::move(docs), std::move(dest), meta, pdf_opts, raster_opts}});
}

}  // namespace zelvar::zelvar_main::options
