// A clean world for one test: a fresh temporary folder as the current
// directory, temporary build and install data folders as the defaults,
// none of the library's variables in the environment, the program named
// halvune, and the library's cached state forgotten. Everything is put
// back afterwards, so the tests may run in any order in one process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vykpath/vykpath.h"

namespace fs = std::filesystem;

// Owns a string returned by the library.
inline std::string take(char* s) {
  if (!s) return "(null)";
  std::string r = s;
  std::free(s);
  return r;
}

class VykpathTest : public ::testing::Test {
 protected:
  fs::path root, work, build, install;

  static const std::vector<std::string>& library_variables() {
    static const std::vector<std::string> vars = {
        "VYKDOCNF",   "VYKINPUTS",  "VYKFORMATS", "VYKPOOL",    "VYKFONTS",  "VYKTFMFONTS",
        "VYKPKFONTS", "VYKVFFONTS", "VYKT1FONTS", "VYKTTFONTS", "VYKHEADERS", "VYKXLT",
        "VYKMISCFONTS", "MKVYKTFM", "MKVYKVYK",   "MKVYKFMT",   "TESTVAR",   "TESTREF"};
    return vars;
  }

  void SetUp() override {
    char tmpl[] = "/tmp/vykpath-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    work = root / "work";
    build = root / "build";
    install = root / "install";
    for (const fs::path& d : {work, build, install}) fs::create_directories(d);
    old_cwd = fs::current_path();
    fs::current_path(work);
    for (const std::string& v : library_variables()) ::unsetenv(v.c_str());
    vykp_set_default_data_dirs(build.c_str(), install.c_str());
    vykp_set_program_name("/usr/bin/halvune", nullptr);
    vykp_set_format_suffix(nullptr);
    vykp_reset_config();
    vykp_reset_generation();
    vykp_debug = 0;
    vykp_generation_discard_errors = false;
  }

  void TearDown() override {
    fs::current_path(old_cwd);
    std::error_code ec;
    fs::remove_all(root, ec);
    for (const std::string& v : library_variables()) ::unsetenv(v.c_str());
    vykp_reset_config();
    vykp_reset_generation();
    vykp_debug = 0;
  }

  // Creates a file (and its folders) with the given text.
  static void write(const fs::path& p, const std::string& text = "x\n") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  static void set(const char* var, const std::string& value) { ::setenv(var, value.c_str(), 1); }

 private:
  fs::path old_cwd;
};
