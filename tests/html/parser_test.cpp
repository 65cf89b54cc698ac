#include <gtest/gtest.h>

#include "html/parser.h"
