/*
 * Builds a job's font context step by step: the installed fonts if wanted, the context made from
 * them, then the default sheet's faces registered in it. The parsed sheet travels as a parser
 * environment that holds both the font rules and the parse warnings, so parsing and installing can
 * run at different times.
 */
#include "fonts/job_fonts.h"

#include "css/media/media.h"

namespace zelvar::fonts {

result<fonts> setup_job_fonts(const log::log& g, const resource::loader::loader& loader, bool use_system_fonts) {
  system_fonts system = dont_use_system_fonts{};
  if (use_system_fonts) {
    auto list = font_system::new_font_system(g);
    if (!list) {
      log::error(g, log::internal{}, list.message());
      return list.err();
    }
    system = ::zelvar::fonts::use_system_fonts{*list};
  }
  auto made = new_fonts(g, loader, std::move(system));
  if (!made) {
    log::error(g, log::internal{}, made.message());
    return made.err();
  }
  return install_default_font_faces(g, loader, *made);
}

css::parser::env parse_default_font_faces(const log::log& g, const resource::loader::loader& loader) {
  // The installation's own sheet says nothing of interest below debug.
  const css::parser::sheet_loader quiet{log::quieten(g), loader};
  auto sheets = css::parser::new_env(css::media::default_media_params("print", false));
  css::parser::parse_sheet_once(quiet, css::origin::program, {}, resource::loader::prefix_locator(loader, "style/fonts.css"),
                                sheets);
  return sheets;
}

fonts install_default_font_faces(const log::log& g, const fonts& made, const css::parser::env& sheets) {
  // A missing or damaged sheet leaves the generic families without faces:
  // say so rather than fail later without a reason.
  css::warnings::report_warnings(g, sheets.warnings);
  // The registration returns nothing and so works on state that made refers to. It has to come
  // before finish_font_faces, which freezes the rules registered by then.
  add_document_font_faces(made, sheets);
  return font_request::finish_font_faces(made);
}

// Parsing runs on a quietened log, yet the sheet's warnings still reach g, because the overload
// called here reports them from the environment.
fonts install_default_font_faces(const log::log& g, const resource::loader::loader& loader, const fonts& made) {
  return install_default_font_faces(g, made, parse_default_font_faces(g, loader));
}

void add_document_font_faces(const fonts& f, const css::parser::env& sheets) {
  font_request::add_font_face_rules(f, sheets.fonts);
}

}  // namespace zelvar::fonts
