#pragma once
// The DTD catalogs libxml2 resolves public and system identifiers through.
#include <string>

namespace zelvar::libxml::entity_loader {

// Lets libxml2 set up its own default catalog list. Before each job.
void init_default_catalogs();

// Adds the catalog file at `path` (the installation prefix followed by
// "/dtd/catalog.xml") to the global catalogs; false when libxml2 could not
// load it.
bool load_catalog(const std::string& path);

}  // namespace zelvar::libxml::entity_loader
