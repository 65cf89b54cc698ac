#pragma once
// Runs of documents built to hurt: each must end by itself, with a PDF that
// qpdf accepts or with an error in the log and no file.
#include <string>

#include "run.h"

namespace zelvar::test {

// Runs `zelvar <name> -o x.pdf` on the document, checks the above with
// gtest's expectations, and returns the run.
zelvar_run survive(const std::string& html, int timeout_seconds, const std::string& name = "d.html");

std::string repeat(const std::string& s, std::size_t n);

}  // namespace zelvar::test
