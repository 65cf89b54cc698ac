#pragma once
// libxml2 set up once for a whole test program, as start-up does it, for
// test programs that parse XML without the installation's catalogs. The
// program must link the XML binding.
#include <gtest/gtest.h>

#include "xmlbind/io_callbacks.h"
#include "xmlbind/misc.h"

namespace zelvar::test_support {

class libxml_setup : public ::testing::Environment {
 public:
  void SetUp() override {
    libxml::misc::init_memory();
    libxml::io_callbacks::install_entity_loader();
  }
};

}  // namespace zelvar::test_support
