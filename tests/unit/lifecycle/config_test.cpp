// The PDF configuration file: each key and the parameter it presets, the
// forms a line may take (blanks, "=", tabs, comments, line ends), the
// dimension reader with its fraction rounding and units, the map list,
// prefix matching of keys, the warnings about bad lines and values, and
// the fatal ends (no file, a line too long). The reader runs in-process on
// a sorvan.cfg in a temporary folder named by VYKINPUTS; what it prints
// goes to a transcript file, where the tests read it back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "libpdf/config.h"
#include "libpdf/utils.h"
#include "fixtures/pool_fixture.h"
#include "fixtures/program_runner.h"
#include "vykpath/vykpath.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_fixture::fresh_print_state();
    initialize_config();
    vykp_set_program_name(VYK_PROGRAM, nullptr);
    dir = fs::temp_directory_path() / ("config_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    setenv("VYKINPUTS", dir.c_str(), 1);
    transcript = dir / "run.log";
    saved_max_print_line = maxprintline;
    maxprintline = 100000;  // the messages are compared unbroken
  }
  void TearDown() override {
    unsetenv("VYKINPUTS");
    if (logfile) std::fclose(logfile);
    logfile = nullptr;
    selector = sel::term_only;
    cur_file_name = nullptr;
    initialize_config();
    maxprintline = saved_max_print_line;
    fs::remove_all(dir);
  }

  void write_config(const std::string& text) {
    std::ofstream(dir / "sorvan.cfg", std::ios::binary) << text;
  }

  // Reads the file with printing going to the transcript only; returns
  // what was printed, with the folder shown as {dir}.
  std::string read_config() {
    logfile = std::fopen(transcript.c_str(), "wb");
    selector = sel::log_only;
    fileoffset = 0;
    readconfigfile();
    std::fclose(logfile);
    logfile = nullptr;
    return printed();
  }
  std::string printed() const { return replace_all(read_file(transcript), dir.string(), "{dir}"); }

  fs::path dir, transcript;
  int32_t saved_max_print_line = 0;
};

// The printed text of a run whose file held one line of this text:
// "{path", the warnings, "}".
std::string around(const std::string& warnings) { return "{{dir}/sorvan.cfg" + warnings + "}"; }
std::string warning(const std::string& text) {
  return std::string("\nWarning: ") + VYK_PROGRAM + " (file {dir}/sorvan.cfg): " + text + "\n";
}

TEST_F(Config, EveryKeyPresetsItsOwnCode) {
  const std::map<std::string, int> keys = {
      {"output_format", 55}, {"adjust_spacing", 56}, {"compress_level", 57}, {"decimal_digits", 58},
      {"move_chars", 59},    {"image_resolution", 60}, {"pk_resolution", 61}, {"unique_resname", 62},
      {"protrude_chars", 63}, {"pdf12_compliant", 28}, {"horigin", 21},        {"vorigin", 22},
      {"page_width", 23},    {"page_height", 24},      {"link_margin", 25},    {"dest_margin", 26},
      {"thread_margin", 27}};
  std::string text;
  int value = 1;
  for (const auto& [key, code] : keys) text += key + " " + std::to_string(value++) + (code <= 27 && code >= 21 ? "sp\n" : "\n");
  write_config(text);
  EXPECT_EQ(read_config(), around(""));
  value = 1;
  for (const auto& [key, code] : keys) EXPECT_EQ(cfgpar(code), value++) << key;
  EXPECT_EQ(cfgpar(0), 0);
  EXPECT_EQ(cfgpar(64), 0);
}

TEST_F(Config, BeforeTheFileIsReadEveryValueIsZero) {
  for (int code = 0; code <= 64; ++code) EXPECT_EQ(cfgpar(code), 0) << code;
  EXPECT_EQ(mapfiles, nullptr);
}

TEST_F(Config, BlanksEqualsSignsTabsAndTrailingCommentsAreAllowed) {
  const char* lines[] = {"compress_level=9\n", "compress_level 9\n", "compress_level = 9\n",
                         "compress_level  9 % note\n", "\t compress_level\t\t9  \n", "compress_level 9\r\n",
                         "compress_level 9"};
  for (const char* line : lines) {
    initialize_config();
    write_config(line);
    EXPECT_EQ(read_config(), around("")) << line;
    EXPECT_EQ(cfgpar(57), 9) << line;
  }
}

TEST_F(Config, CommentLinesAndBlankLinesAreSkipped) {
  write_config("% c\n# c\n; c\n* c\n\n   \n\t\ncompress_level 3\n");
  EXPECT_EQ(read_config(), around(""));
  EXPECT_EQ(cfgpar(57), 3);
}

TEST_F(Config, TheLastLineOfAKeyWins) {
  write_config("decimal_digits 2\ndecimal_digits 5\n");
  read_config();
  EXPECT_EQ(cfgpar(58), 5);
}

TEST_F(Config, IntegerValues) {
  struct integer_case {
    const char* line;
    integer value;
    std::string warnings;
  };
  const integer_case cases[] = {
      {"output_format -1\n", -1, ""},
      {"output_format x\n", 10,
       warning("expected number in x^^J returning 10") + warning("invalid line in config file: `output_format x'")},
      {"output_format -\n", -10, warning("expected number in ^^J returning 10")},
      {"output_format 7x\n", 7, warning("invalid line in config file: `output_format 7x'")},
      // Ten and eleven digits: one warning per digit after the value passed
      // 100000000; the value wraps in 32 bits.
      {"image_resolution 9999999999\n", 1410065407, warning("arithmetic overflow in parameter")},
      {"image_resolution 99999999999\n", 1215752191,
       warning("arithmetic overflow in parameter") + warning("arithmetic overflow in parameter")},
  };
  for (const integer_case& c : cases) {
    initialize_config();
    write_config(c.line);
    EXPECT_EQ(read_config(), around(c.warnings)) << c.line;
    EXPECT_EQ(cfgpar(c.line[0] == 'o' ? 55 : 60), c.value) << c.line;
  }
}

TEST_F(Config, AValueReadAsMinusOneIsRefused) {
  // 4294967295 wraps to -1: the value is refused and set to 0. The refusal
  // has already cut the line end off, so the line is reported as well.
  write_config("move_chars 4294967295\n");
  EXPECT_EQ(read_config(), around(warning("arithmetic overflow in parameter") +
                                  warning("invalid parameter value in config filecode: `move_chars 4294967295'") +
                                  warning("invalid line in config file: `move_chars 4294967295'")));
  EXPECT_EQ(cfgpar(59), 0);
}

TEST_F(Config, DimensionValues) {
  struct dimen_case {
    const char* line;
    int code;
    integer value;
    integer true_flag;
    std::string warnings;
  };
  const dimen_case cases[] = {
      {"page_width 8.5truein\n", 23, 40258431, 1, ""},
      {"page_width 8.5 true in\n", 23, 40258431, 1, ""},
      {"page_width = 8.5 in\n", 23, 40258431, 0, ""},
      {"horigin 1.000049pt\n", 21, 65536, 0, ""},  // the fifth digit 4 does not round up
      {"horigin 1.00005pt\n", 21, 65539, 0, ""},   // the fifth digit 5 does
      {"horigin 1.5pt\n", 21, 98304, 0, ""},
      {"horigin -2.25pt\n", 21, -147456, 0, ""},
      // No whole part: 10 is taken for it, then the fraction and the unit are read.
      {"horigin .5pt\n", 21, 688128, 0, warning("expected number in .5pt^^J returning 10")},
      {"vorigin 1\n", 22, 4736286, 0, warning("expected units in 1^^J, assuming inches.")},
      {"vorigin 1 xy\n", 22, 4736286, 0,
       warning("expected units in 1 xy^^J, assuming inches.") + warning("invalid line in config file: `vorigin 1 xy'")},
      {"dest_margin 2pt\n", 26, 131072, 0, ""},
      {"link_margin 2pt\n", 25, 131072, 0, ""},
      {"thread_margin 1cm\n", 27, 1864680, 0, ""},
      {"page_height 297truemm\n", 24, 55380996, 1, ""},
      {"page_height 1pc\n", 24, 786432, 0, ""},
      {"page_height 100sp\n", 24, 100, 0, ""},
      {"page_height 1bp\n", 24, 65782, 0, ""},
      {"page_height 1dd\n", 24, 70124, 0, ""},
      {"page_height 1cc\n", 24, 841489, 0, ""},
      {"page_height 16384pt\n", 24, 1073741824, 0, ""},
      {"page_height 16385pt\n", 24, 1073807360, 0, warning("arithmetic overflow in parameter")},
  };
  for (const dimen_case& c : cases) {
    initialize_config();
    write_config(c.line);
    EXPECT_EQ(read_config(), around(c.warnings)) << c.line;
    EXPECT_EQ(cfgpar(c.code), c.value) << c.line;
    for (const cfg_record* r = cfg_tab; r->name; ++r) {
      if (r->code == c.code) {
        EXPECT_EQ(r->true_flag, c.true_flag) << c.line;
      }
    }
  }
}

TEST_F(Config, TrueDimensionsFollowTheMagnification) {
  write_config("page_width 8.5truein\npage_height 8.5in\n");
  read_config();
  magnifycfgdimens(2000);
  EXPECT_EQ(cfgpar(23), 20129215);
  EXPECT_EQ(cfgpar(24), 40258431);
}

TEST_F(Config, MapLinesAddToOrReplaceTheList) {
  struct map_case {
    const char* text;
    const char* list;
    std::string warnings;
  };
  const map_case cases[] = {
      {"compress_level 1\n", "psfonts.map\n", ""},
      {"map main.map\nmap +extra.map\n", "main.map\nextra.map\n", ""},
      {"map main.map\nmap +extra.map\nmap other.map\n", "other.map\n", ""},
      {"map\n", "\n", ""},
      // "mapping" begins with the key "map": the name is "ping", and the 3 is left over.
      {"mapping 3\n", "ping\n", warning("invalid line in config file: `mapping 3'")},
  };
  for (const map_case& c : cases) {
    initialize_config();
    write_config(c.text);
    EXPECT_EQ(read_config(), around(c.warnings)) << c.text;
    ASSERT_NE(mapfiles, nullptr);
    EXPECT_STREQ(mapfiles, c.list) << c.text;
  }
}

TEST_F(Config, AnUnknownKeyIsReportedAndChangesNothing) {
  write_config("xyz 1\ncompress_level 4\n");
  EXPECT_EQ(read_config(), around(warning("invalid parameter name in config file: `xyz 1'")));
  EXPECT_EQ(cfgpar(57), 4);
  for (int code = 55; code <= 63; ++code) {
    if (code != 57) {
      EXPECT_EQ(cfgpar(code), 0) << code;
    }
  }
}

TEST_F(Config, TheLongestLineFits) {
  // 1021 bytes and the line feed fill the line buffer to its limit.
  write_config("%" + std::string(1020, 'x') + "\ncompress_level 2\n");
  EXPECT_EQ(read_config(), around(""));
  EXPECT_EQ(cfgpar(57), 2);
}

using ConfigDeathTest = Config;

TEST_F(ConfigDeathTest, ALineTooLongEndsTheRun) {
  write_config("%" + std::string(1021, 'x') + "\n");
  EXPECT_EXIT(read_config(), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(printed(), std::string("{{dir}/sorvan.cfg\nError: ") + VYK_PROGRAM +
                           " (file {dir}/sorvan.cfg): buffer overflow [1024 bytes]\n");
}

TEST_F(ConfigDeathTest, AMissingFileEndsTheRun) {
  EXPECT_EXIT(read_config(), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(printed(), std::string("\nError: ") + VYK_PROGRAM + " (file sorvan.cfg): cannot open config file\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// Real runs outside INI mode: they need a format, made once for the suite
// by an INI run. Each case has its own folder, with or without a sorvan.cfg.
namespace {

namespace pr = program_runner;

// Reports the nine parameters the file presets, in order.
const char* const report_document =
    "\\report{[\\valueof\\pdfmode\\space\\valueof\\pdfexpansion\\space\\valueof\\pdfcompression"
    "\\space\\valueof\\pdfdigits\\space\\valueof\\pdfremapchars\\space\\valueof\\pdfimagedpi"
    "\\space\\valueof\\pdfbitmapdpi\\space\\valueof\\pdfuniquenames\\space\\valueof\\pdfprotrusion]}\\endrun\n";

class ConfigRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!pr::program_built()) return;
    root = fs::temp_directory_path() / ("config_run_" + std::to_string(getpid()));
    fs::create_directories(root / "format");
    pr::write_file(root / "format" / "cfgbase.vyk",
                   "\\charcategory`\\{=1 \\charcategory`\\}=2 \\setmacro\\space{ }\\makeformat\n");
    pr::run_options o;
    o.args = {"-ini", "-interaction=batchmode", "cfgbase.vyk"};
    format_status = pr::run(root / "format", o).status;
  }
  static void TearDownTestSuite() {
    if (!root.empty()) fs::remove_all(root);
  }
  void SetUp() override {
    if (!pr::program_built()) GTEST_SKIP() << "the program is not built";
    ASSERT_EQ(format_status, 0) << "the format could not be made";
    dir = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    pr::write_file(dir / "doc.vyk", report_document);
  }

  // Runs doc.vyk on the format in non-stop mode, with lines long enough
  // that nothing is broken; the output without the banner line.
  pr::child run_document(const std::map<std::string, std::string>& env = {}, bool ini = false) {
    pr::run_options o;
    o.args = {ini ? "-ini" : pr::format_option(root / "format" / "cfgbase"), "-interaction=nonstopmode", "./doc.vyk"};
    o.env = env;
    o.env.emplace("max_print_line", "250");
    return pr::run(dir, o);
  }
  static std::string after_banner(const std::string& out) {
    const std::size_t nl = out.find('\n');
    return nl == std::string::npos ? out : out.substr(nl + 1);
  }

  static fs::path root;
  static int format_status;
  fs::path dir;
};

fs::path ConfigRun::root;
int ConfigRun::format_status = -1;

TEST_F(ConfigRun, TheFileInTheCurrentFolderPresetsTheNineParameters) {
  pr::write_file(dir / "sorvan.cfg",
                 "output_format 1\nadjust_spacing 2\ncompress_level 3\ndecimal_digits 4\nmove_chars 5\n"
                 "image_resolution 6\npk_resolution 7\nunique_resname 8\nprotrude_chars 9\n");
  const pr::child c = run_document();
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(after_banner(c.out()), "(./doc.vyk{sorvan.cfg} [1 2 3 4 5 6 7 8 9] )\nNo pages were written.\n"
                                   "The transcript is in doc.log.\n");
}

TEST_F(ConfigRun, WithoutALocalFileTheShippedDefaultsApply) {
  const pr::child c = run_document();
  EXPECT_EQ(c.status, 0);
  const std::string out = after_banner(c.out());
  EXPECT_EQ(out, "(./doc.vyk{" + (fs::path(VYK_BUILD_DATA_DIR) / "sorvan.cfg").string() +
                     "} [1 0 9 3 0 72 600 0 0] )\nNo pages were written.\nThe transcript is in doc.log.\n");
}

TEST_F(ConfigRun, BadLinesAreReportedAndTheRunGoesOn) {
  pr::write_file(dir / "sorvan.cfg", "xyz 1\ncompress_level x\npk_resolution 300\n");
  const pr::child c = run_document();
  EXPECT_EQ(c.status, 0);
  const std::string w = std::string("Warning: ") + VYK_PROGRAM + " (file sorvan.cfg): ";
  EXPECT_EQ(after_banner(c.out()),
            "(./doc.vyk{sorvan.cfg\n" + w + "invalid parameter name in config file: `xyz 1'\n\n" + w +
                "expected number in x^^J returning 10\n\n" + w +
                "invalid line in config file: `compress_level x'\n} [0 0 10 0 0 0 300 0 0] )\n"
                "No pages were written.\nThe transcript is in doc.log.\n");
  // The transcript holds the same report.
  EXPECT_NE(pr::read_file(dir / "doc.log").find(w + "invalid parameter name in config file: `xyz 1'\n"),
            std::string::npos);
}

TEST_F(ConfigRun, AMissingFileEndsTheRunAtOnce) {
  fs::create_directories(dir / "empty");
  const pr::child c = run_document({{"VYKINPUTS", (dir / "empty").string()}});
  EXPECT_EQ(c.status, 255);
  EXPECT_EQ(after_banner(c.out()),
            std::string("(./doc.vyk\nError: ") + VYK_PROGRAM + " (file sorvan.cfg): cannot open config file\n");
}

TEST_F(ConfigRun, AnIniRunDoesNotReadTheFile) {
  pr::write_file(dir / "doc.vyk", std::string("\\charcategory`\\{=1 \\charcategory`\\}=2 \\setmacro\\space{ }") +
                                      report_document);
  pr::write_file(dir / "sorvan.cfg", "output_format 1\ncompress_level 3\n");
  const pr::child c = run_document({}, true);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(after_banner(c.out()), "(./doc.vyk [0 0 0 0 0 0 0 0 0] )\nNo pages were written.\n"
                                   "The transcript is in doc.log.\n");
}

}  // namespace
