#include "ClassAssembler.hpp"

#include <gtest/gtest.h>

TEST(ClassText, Placeholder) { SUCCEED(); }
