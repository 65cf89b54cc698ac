#pragma once
// A job's fonts from set-up to its documents. Set-up enumerates the
// installed fonts once when the job may use them, makes the font context,
// and registers the installation's default @font-face rules
// ("style/fonts.css" under the installation prefix, read for print) before
// freezing them as the initial family map: the generic families get their
// faces only from there. Each document's own rules follow once its sheets
// are gathered, on top of the defaults.
//
// The engine that runs a whole job calls these two in that order; the font
// context is the job thread's, like everything it holds.
#include "base/result.h"
#include "css/sheets/sheet.h"
#include "fonts/font_context.h"
#include "log/log.h"
#include "resource/loader.h"

namespace zelvar::fonts {

// A failed enumeration of the installed fonts, or FreeType failing to start,
// is logged as an error and ends the set-up with that message.
result<fonts> setup_job_fonts(const log::log& g, const resource::loader::loader& loader, bool use_system_fonts);

// Registers the rules of "style/fonts.css" with a new context and freezes
// them as its initial family map.
fonts install_default_font_faces(const log::log& g, const resource::loader::loader& loader, const fonts& made);

// The same in two steps. The sheet needs nothing of the installed fonts, so
// a process's start-up parses it while fontconfig is still reading its
// configuration; its warnings are kept and reported when it is installed,
// where the one-step form reports them.
css::parser::env parse_default_font_faces(const log::log& g, const resource::loader::loader& loader);
fonts install_default_font_faces(const log::log& g, const fonts& made, const css::parser::env& sheets);

// The @font-face rules of a document's gathered sheets, in sheet order.
void add_document_font_faces(const fonts& f, const css::parser::env& sheets);

}  // namespace zelvar::fonts
