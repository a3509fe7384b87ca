// Shared set-up of the tests over a data directory: a fresh empty one, the
// virtual clock at 09:00 on Thursday 5 March 2026 and no simulated faults;
// afterwards the directory is removed. Fixtures that add state derive from
// it and call its SetUp and TearDown.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "test_support.h"

class DataDirTest : public ::testing::Test {
 protected:
  std::string dir;
  const char *data_directory = nullptr;  // dir, as the program's calls take it
  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    data_directory = dir.c_str();
    clock_use_virtual(true);
    clock_set_virtual(2026, 3, 5, 9 * 3600);
    fault_reset();
  }
  void TearDown() override {
    fault_reset();
    remove_tree(dir);
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
};
