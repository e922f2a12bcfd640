// sondrel-cli as the tests run it: a home folder of the test's own, so the
// user's settings and music folder are never touched, and the program's
// output, errors and exit code collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace sondrel::test {

struct Cli : ::testing::Test {
  TempDir home;
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }

  ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), (buildDir() / "sondrel-cli").string());
    return run(args);
  }
  std::string copy(const std::string& name, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path to = folder / name;
    std::filesystem::copy_file(fixture(name), to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }
};

// The lines of a program's output.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace sondrel::test
