#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "testing/bytes.h"

namespace zev::test {

/// A fresh directory, removed with its files at the end of the scope.
class TempDir {
 public:
  TempDir() { EXPECT_NE(mkdtemp(root_.data()), nullptr) << root_; }
  ~TempDir() { std::filesystem::remove_all(root_); }
  TempDir(const TempDir&) = delete;

  std::string path(const std::string& name) const { return root_ + "/" + name; }
  bool has(const std::string& name) const { return std::filesystem::exists(path(name)); }

  /// Creates or replaces a file. @return Its path.
  std::string write(const std::string& name, std::string_view text) const {
    EXPECT_TRUE(std::ofstream(path(name), std::ios::binary) << text << std::flush) << name;
    return path(name);
  }
  std::string write(const std::string& name, const Bytes& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
  }

  /// A whole file. A missing one fails the test.
  std::string readText(const std::string& name) const {
    EXPECT_TRUE(has(name)) << name;
    std::ostringstream text;
    text << std::ifstream(path(name), std::ios::binary).rdbuf();
    return text.str();
  }
  Bytes read(const std::string& name) const {
    const std::string text = readText(name);
    return {text.begin(), text.end()};
  }

 private:
  std::string root_ = testing::TempDir() + "zev-XXXXXX";
};

}  // namespace zev::test
