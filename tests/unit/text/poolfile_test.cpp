// The string-pool file: what an INI run accepts from halvune.pool
// (sorvan.pool) and the six ways the file can be refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/lifecycle/buildinfo.h"
#include "engine/core/text/poolfile.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "fixtures/pool_fixture.h"
#include "vykpath/vykpath.h"

namespace {

namespace fs = std::filesystem;

std::string check_line() {
  char digits[16];
  std::snprintf(digits, sizeof digits, "*%09d", static_cast<int>(buildinfo::check_value));
  return digits;
}

std::string text_of(strnumber s) {
  return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
}

// Each test runs in its own empty folder, which is also the only data
// folder the path library knows, so the build's real pool file is never found.
class PoolFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_size_variables();
    pool_fixture::plain_charset();
    allocate_string_pool();
    char tmpl[] = "/tmp/poolfile_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    vykp_set_default_data_dirs(dir_.c_str(), dir_.c_str());
  }
  void TearDown() override {
    vykp_set_default_data_dirs(VYK_BUILD_DATA_DIR, VYK_INSTALL_DATA_DIR);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  void write_pool(const std::string& content) {
    std::ofstream(dir_ / buildinfo::pool_name, std::ios::binary) << content;
  }

  // Runs getstringsstarted; returns its result and keeps what it printed.
  bool load() {
    testing::internal::CaptureStdout();
    const bool ok = getstringsstarted();
    printed_ = testing::internal::GetCapturedStdout();
    return ok;
  }

  std::string message(const char* before, const char* after) {
    return std::string(before) + buildinfo::pool_name + after + "\n";
  }

  fs::path dir_;
  fs::path old_cwd_;
  std::string printed_;
};

TEST_F(PoolFile, StringsFollowTheOneCharacterStrings) {
  write_pool("03abc\n05ab\n00\n02xy and more\n" + check_line() + "\n07never read\n");
  ASSERT_TRUE(load()) << printed_;
  EXPECT_EQ(printed_, "");
  EXPECT_EQ(strptr, 256 + 4);
  EXPECT_EQ(text_of('Q'), "Q");
  EXPECT_EQ(text_of(0), std::string(1, '\0'));
  EXPECT_EQ(text_of(256), "abc");
  EXPECT_EQ(text_of(257), "ab   ");  // padded to the declared length
  EXPECT_EQ(text_of(258), "");       // "00" makes an empty string
  EXPECT_EQ(text_of(259), "xy");     // the rest of the line is ignored
}

TEST_F(PoolFile, TextAfterTheCheckDigitsIsIgnored) {
  write_pool("02ok\n" + check_line() + "trailing words");
  ASSERT_TRUE(load()) << printed_;
  EXPECT_EQ(strptr, 257);
}

TEST_F(PoolFile, CharactersAndDigitsGoThroughTheInputTranslation) {
  // Bytes 'A' and 'B' arrive as the digits 0 and 2; 'x' is stored as 'y'.
  xord[static_cast<unsigned char>('A')] = '0';
  xord[static_cast<unsigned char>('B')] = '2';
  xord[static_cast<unsigned char>('x')] = 'y';
  write_pool("ABxx\n" + check_line() + "\n");
  ASSERT_TRUE(load()) << printed_;
  EXPECT_EQ(text_of(256), "yy");
}

TEST_F(PoolFile, TheBuildsOwnPoolFileLoadsWithTheBuiltInSizes) {
  // The sizes of a run without vykdo.cnf (SetUp resets them): the pool
  // holds the texts beside the default string vacancies.
  std::ifstream real(std::string(VYK_BUILD_DATA_DIR) + "/" + buildinfo::pool_name, std::ios::binary);
  ASSERT_TRUE(real.good());
  write_pool(std::string(std::istreambuf_iterator<char>(real), {}));
  ASSERT_TRUE(load()) << printed_;
  EXPECT_GT(strptr, 256);
  EXPECT_EQ(length(empty_string), 0);
}

struct refusal {
  const char* name;
  std::string content;  // empty: no file at all
  bool huge_vacancies;
  const char* before;
  const char* after;
};

TEST_F(PoolFile, RefusalsPrintTheirMessageAndFail) {
  const refusal cases[] = {
      {"missing file", "", false, "! I can't read ", "; bad path?"},
      {"no check line", "02ab\n03abc\n", false, "! ", " has no check sum."},
      {"eight digits", "02ab\n" + check_line().substr(0, 9) + "\n", false, "! ",
       " check sum doesn't have nine digits."},
      {"wrong value", "02ab\n*000000001\n", false, "! ",
       " doesn't match; gorble me again (or fix the path)."},
      {"bad line start", "02ab\n1x\n", false, "! ", " line doesn't begin with two digits."},
      {"pool too small", "02ab\n" + check_line() + "\n", true, "", ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / buildinfo::pool_name);
    if (!c.content.empty()) write_pool(c.content);
    stringvacancies = c.huge_vacancies ? 9977000 : 8000;
    EXPECT_FALSE(load());
    if (c.huge_vacancies)
      EXPECT_EQ(printed_, "! You have to increase POOLSIZE.\n");
    else
      EXPECT_EQ(printed_, message(c.before, c.after));
  }
}

TEST_F(PoolFile, PoolSizeIsCheckedLineByLine) {
  // Room for the first line only: the second one is refused.
  poolsize = 256 + 10 + 8000;
  stringvacancies = 8000;
  allocate_string_pool();
  write_pool("10abcdefghij\n01k\n" + check_line() + "\n");
  EXPECT_FALSE(load());
  EXPECT_EQ(printed_, "! You have to increase POOLSIZE.\n");
  EXPECT_EQ(strptr, 257);
}

}  // namespace
