// Printing: the destinations of the selector, line wrapping, the two-caret
// notation, printing into the pool and the pseudo-print buffer, and the
// number and name printers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "engine/core/tables/eqtb.h"
#include "engine/core/layout.h"
#include "engine/core/memory/memory.h"
#include "engine/core/memory/nodes.h"
#include "engine/core/text/print.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/text/strpool.h"
#include "frame/charset.h"
#include "fixtures/pool_fixture.h"
#include "pool_strings.h"

namespace {

using pool_fixture::file_text;
using pool_fixture::printed_to_pool;

// The bytes are read straight out of strpool, so an expected value never depends on the print
// routines being tested. The number must belong to a string that has already been made, since both
// its start and its length are looked up.
std::string text_of(strnumber s) {
  return std::string(reinterpret_cast<const char*>(strpool + strstart[s]), static_cast<size_t>(length(s)));
}

void print_text(const std::string& s) {
  // Iterating as unsigned char keeps bytes from 128 up in the range 128 to 255; a signed char
  // would hand negative codes to zprintchar.
  for (unsigned char c : s) zprintchar(c);
}

// Each test starts from a loaded pool, plain character tables, the
// transcript in a temporary file and the selector on the transcript alone.
class Printing : public ::testing::Test {
 protected:
  static void plain_equivalents_again() { pool_fixture::plain_equivalents(); }
  void SetUp() override {
    pool_fixture::fresh_print_state();
    logfile = std::tmpfile();
    ASSERT_NE(logfile, nullptr);
    // Tests that need another destination set the selector themselves, so text goes to the
    // transcript unless a test says otherwise.
    selector = sel::log_only;
  }
  void TearDown() override {
    std::fclose(logfile);
    logfile = nullptr;
    // A test may leave a stream open in writefile. The loop variable is a reference so that the
    // null reaches the array itself, and no later test finds a pointer to a closed file.
    for (FILE*& f : writefile) {
      if (f != nullptr) std::fclose(f);
      f = nullptr;
    }
    // The transcript file is gone by now, so the selector must not keep pointing at it.
    selector = sel::term_only;
  }
  std::string log_text() { return file_text(logfile); }
};

// One character more than the width is printed, so exactly one wrap happens: at width 79, 79
// letters fill the line, the break follows, and the last letter stands alone with fileoffset 1.
TEST_F(Printing, TranscriptLineWrapsAtMaxPrintLine) {
  for (int32_t width : {79, 60}) {
    maxprintline = width;
    std::rewind(logfile);
    fileoffset = 0;
    print_text(std::string(width + 1, 'a'));
    // Rewinding does not shorten the file. The second round writes 62 bytes over the 81 of the
    // first, so only the first width + 2 bytes belong to the current round.
    EXPECT_EQ(log_text().substr(0, width + 2), std::string(width, 'a') + "\na") << width;
    EXPECT_EQ(fileoffset, 1);
  }
}

TEST_F(Printing, TerminalLineWrapsAtMaxPrintLine) {
  selector = sel::term_only;
  testing::internal::CaptureStdout();
  print_text(std::string(80, 'b'));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(79, 'b') + "\nb");
  EXPECT_EQ(termoffset, 1);
}

// Each destination keeps its own column. The terminal starts at 10, so 69 letters reach 79 and the
// other 10 go to a new line. The transcript starts at 0 and is exactly full after 79 letters; its
// break comes at once, without waiting for another character, which leaves fileoffset at 0.
TEST_F(Printing, TerminalAndTranscriptWrapIndependently) {
  selector = sel::term_and_log;
  termoffset = 10;  // the terminal line already holds ten characters
  testing::internal::CaptureStdout();
  print_text(std::string(79, 'c'));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(69, 'c') + "\n" + std::string(10, 'c'));
  EXPECT_EQ(log_text(), std::string(79, 'c') + "\n");
  EXPECT_EQ(termoffset, 10);
  EXPECT_EQ(fileoffset, 0);
}

TEST_F(Printing, PrintlnEndsTheLineOnlyWhereTheSelectorPoints) {
  fileoffset = 5;
  termoffset = 7;
  println();
  EXPECT_EQ(log_text(), "\n");
  EXPECT_EQ(fileoffset, 0);
  EXPECT_EQ(termoffset, 7);
  // These selectors have no line to end. The unchanged poolptr shows that no newline byte slips
  // into a string being built, and the transcript still holds only the one break from before.
  for (int s : {sel::no_print, sel::pseudo, sel::new_string}) {
    selector = s;
    const int32_t ptr = poolptr;
    println();
    EXPECT_EQ(poolptr, ptr);
  }
  EXPECT_EQ(log_text(), "\n");
}

// Codes below 64 are shown as the character 64 places higher (0 gives @, 31 gives _), and codes
// from 64 to 127 as the one 64 places lower (127 gives ?, and 'a', 97, gives !). From 128 on, two
// lower-case hexadecimal digits follow the carets, so 200 gives c8.
TEST_F(Printing, UnprintableCodesUseTheTwoCaretNotation) {
  isprintable['a'] = false;
  const struct { int code; const char* shown; } cases[] = {
      {0, "^^@"}, {1, "^^A"}, {31, "^^_"}, {127, "^^?"}, {'a', "^^!"},
      {128, "^^80"}, {200, "^^c8"}, {255, "^^ff"}, {'A', "A"}, {' ', " "},
  };
  for (const auto& c : cases) {
    std::rewind(logfile);
    fileoffset = 0;
    zprintchar(c.code);
    const std::string shown = c.shown;
    EXPECT_EQ(log_text().substr(0, shown.size()), shown) << "code " << c.code;
    // The column advances by what is shown and not by one for each code: 200 takes four columns.
    EXPECT_EQ(fileoffset, static_cast<int32_t>(shown.size())) << "code " << c.code;
  }
}

TEST_F(Printing, OutputGoesThroughTheTranslationTable) {
  xchr['x'] = 'y';
  print_text("xx");
  EXPECT_EQ(log_text(), "yy");
}

// In the pool a character stays one raw byte: neither the caret notation nor xchr applies. The
// expected string needs its explicit length of 3 because it starts with a null byte, which would
// otherwise end it.
TEST_F(Printing, StringSelectorAppendsBytesUntranslated) {
  xchr['x'] = 'y';
  EXPECT_EQ(printed_to_pool([] {
              zprintchar(0);
              zprintchar(200);
              zprintchar('x');
            }),
            std::string("\0\xc8x", 3));
}

// There is room for two more bytes, so a and b are stored while c and d are dropped silently;
// printing does not end the run with an overflow report.
TEST_F(Printing, StringSelectorDropsCharactersWhenThePoolIsFull) {
  poolsize = poolptr + 2;
  EXPECT_EQ(printed_to_pool([] { print_text("abcd"); }), "ab");
}

// A character goes to slot tally % errorline as long as tally is below trickcount. Here a to d
// fill slots 0 to 3, e and f (tally 4 and 5) overwrite slots 0 and 1, and g and h are only
// counted, so the buffer reads "efcd" while tally reaches 8.
TEST_F(Printing, PseudoPrintingFillsTheTrickBufferCyclically) {
  selector = sel::pseudo;
  errorline = 4;
  trickcount = 6;
  tally = 0;
  print_text("abcdefgh");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(trickbuf), 4), "efcd");
  EXPECT_EQ(tally, 8);
}

// The six letters raise tally from 3 to 9. The println adds nothing to it, and columns, pool and
// both outputs stay as they were.
TEST_F(Printing, NoPrintChangesOnlyTheTally) {
  selector = sel::no_print;
  tally = 3;
  fileoffset = 2;
  const int32_t ptr = poolptr;
  testing::internal::CaptureStdout();
  print_text("hidden");
  println();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(tally, 9);
  EXPECT_EQ(fileoffset, 2);
  EXPECT_EQ(termoffset, 0);
  EXPECT_EQ(poolptr, ptr);
  EXPECT_EQ(log_text(), "");
}

TEST_F(Printing, WriteStreamsGetTranslatedTextWithoutColumnCounting) {
  writefile[3] = std::tmpfile();
  // A small selector value is itself the index into writefile, so 3 sends the text to the stream
  // opened just above.
  selector = 3;
  maxprintline = 60;
  xchr['q'] = 'Q';
  print_text(std::string(70, 'q'));
  zprintchar(0);
  println();
  // Seventy characters exceed maxprintline (60), yet no break is inserted: write streams are not
  // wrapped. Code 0 still appears as three characters, which brings tally to 70 + 3 = 73.
  EXPECT_EQ(file_text(writefile[3]), std::string(70, 'Q') + "^^@\n");
  EXPECT_EQ(termoffset, 0);
  EXPECT_EQ(fileoffset, 0);
  EXPECT_EQ(tally, 73);
}

TEST_F(Printing, BadStringNumbersPrintThePlaceholder) {
  const std::string placeholder = text_of(txt::bad_string);
  // strptr is the number the next string will get, so it is the smallest number that names no
  // string yet. The negative values check the other end of the range.
  for (integer s : {strptr, strptr + 100, -1, INT_MIN})
    EXPECT_EQ(printed_to_pool([s] { zprint(s); }), placeholder) << s;
  EXPECT_EQ(printed_to_pool([] { zprint(txt::roman_table); }), "m2d5c2l5x2v5i");
}

// A break is printed only if the current column is above 0. The first call finds column 0, the
// second finds 1 and breaks, and the third is told by the reset fileoffset that the line is empty,
// so c directly follows b.
TEST_F(Printing, PrintnlStartsANewLineOnlyWhenNeeded) {
  zprintnl('a');
  zprintnl('b');
  fileoffset = 0;
  zprintnl('c');
  EXPECT_EQ(log_text(), "a\nbc");
  selector = sel::term_only;
  // With the terminal alone selected, only termoffset decides.
  termoffset = 4;
  testing::internal::CaptureStdout();
  zprintnl('d');
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nd");
}

// The values around -100000000 and beyond cover large negative numbers, up to INT_MIN, whose
// positive counterpart does not fit in an int, so simply negating it before taking digits would
// overflow.
TEST_F(Printing, IntegersIncludingTheMostNegative) {
  const struct { integer n; const char* text; } cases[] = {
      {0, "0"}, {7, "7"}, {-7, "-7"}, {100000000, "100000000"}, {-99999999, "-99999999"},
      {-100000000, "-100000000"}, {-100000001, "-100000001"}, {-1000000000, "-1000000000"},
      {-2000000000, "-2000000000"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(printed_to_pool([&] { zprintint(c.n); }), c.text);
}

// Hexadecimal output starts with a double quote and uses capitals without leading zeros. The
// two-digit form keeps the last two decimal digits of the absolute value: 123 gives 23, -7 gives
// 07, and INT_MIN, ending in 48, gives 48.
TEST_F(Printing, HexAndTwoDigits) {
  const struct { integer n; const char* text; } hex[] = {
      {0, "\"0"}, {10, "\"A"}, {255, "\"FF"}, {4096, "\"1000"}, {INT_MAX, "\"7FFFFFFF"}};
  for (const auto& c : hex) EXPECT_EQ(printed_to_pool([&] { zprinthex(c.n); }), c.text);
  const struct { integer n; const char* text; } two[] = {
      {0, "00"}, {5, "05"}, {123, "23"}, {-7, "07"}, {INT_MIN, "48"}};
  for (const auto& c : two) EXPECT_EQ(printed_to_pool([&] { zprinttwo(c.n); }), c.text);
}

// Only a power of ten is put before a larger letter, so 49 is xlix and not il, and 1999 is
// mcmxcix. Zero and negative numbers print nothing.
TEST_F(Printing, RomanNumerals) {
  const struct { integer n; const char* text; } cases[] = {
      {1, "i"}, {4, "iv"}, {8, "viii"}, {9, "ix"}, {14, "xiv"}, {40, "xl"}, {49, "xlix"},
      {90, "xc"}, {400, "cd"}, {444, "cdxliv"}, {1999, "mcmxcix"}, {2024, "mmxxiv"},
      {3999, "mmmcmxcix"}, {0, ""}, {-5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(printed_to_pool([&] { zprintromanint(c.n); }), c.text) << c.n;
}

TEST_F(Printing, CurrentStringIsPrintedOnceEvenIntoThePool) {
  pool_fixture::append_bytes("part");
  print_text("<");
  printcurrentstring();
  EXPECT_EQ(log_text(), "<part");
  selector = sel::new_string;
  // Here the string being read is also the one being extended. The end must be fixed before
  // copying starts; otherwise each appended byte would move it further away. The four bytes
  // therefore become exactly eight.
  printcurrentstring();
  EXPECT_EQ(curlength(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(strpool + strstart[strptr]), 8), "partpart");
}

TEST_F(Printing, FileNamePartsInOrder) {
  pool_fixture::append_bytes("dir/");
  const strnumber area = makestring();
  pool_fixture::append_bytes("doc");
  const strnumber name = makestring();
  pool_fixture::append_bytes(".vyk");
  const strnumber ext = makestring();
  // The arguments come as name, area, extension, but the area is printed first.
  EXPECT_EQ(printed_to_pool([&] { zprintfilename(name, area, ext); }), "dir/doc.vyk");
}

// The character set as new_line_char becomes a line break on the transcript and the terminal. In a
// string or the trick buffer it is kept as an ordinary character.
TEST_F(Printing, NewLineCharacterEndsLinesButNotStringsOrPseudoPrinting) {
  set_int_par(layout::intpar::new_line_char, '|');
  print_text("ab|c");
  EXPECT_EQ(log_text(), "ab\nc");
  EXPECT_EQ(fileoffset, 1);

  selector = sel::term_only;
  testing::internal::CaptureStdout();
  print_text("d|e");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "d\ne");

  EXPECT_EQ(printed_to_pool([] { print_text("f|g"); }), "f|g");

  selector = sel::pseudo;
  trickcount = 100;
  tally = 0;
  print_text("h|i");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(trickbuf), 3), "h|i");
}

// The new-line test comes before the caret notation: code 10 ends the line although it is
// unprintable, while code 9 is still shown as ^^I.
TEST_F(Printing, NewLineCharacterMayBeAnUnprintableCode) {
  set_int_par(layout::intpar::new_line_char, 10);
  print_text("a\nb");
  zprintchar(9);
  EXPECT_EQ(log_text(), "a\nb^^I");
}

// An escape code from 0 to 255 is printed like any other character, so 1 appears as ^^A. Values
// outside that range, such as -1 and 256, print no escape at all.
TEST_F(Printing, EscapeCharacterBeforeNames) {
  const struct { integer escape; const char* text; } cases[] = {
      {'\\', "\\familytext"}, {'@', "@familytext"}, {1, "^^Afamilytext"}, {-1, "familytext"}, {256, "familytext"},
  };
  for (const auto& c : cases) {
    set_int_par(layout::intpar::escape_char, c.escape);
    // The column is not reset here. The five texts add up to 55 characters, which stays below the
    // line width, so no break falls inside a name.
    std::rewind(logfile);
    zprintesc(txt::prim_familytext);
    EXPECT_EQ(log_text().substr(0, std::string(c.text).size()), c.text) << c.escape;
  }
}

TEST_F(Printing, MathSizeNames) {
  EXPECT_EQ(printed_to_pool([] { zprintsize(layout::text_size); }), "\\familytext");
  EXPECT_EQ(printed_to_pool([] { zprintsize(layout::script_size); }), "\\familyscript");
  EXPECT_EQ(printed_to_pool([] { zprintsize(layout::script_script_size); }), "\\familyscriptscript");
  // Any size other than the text and script sizes is shown as the smallest one, even a value such
  // as 7 that names no size.
  EXPECT_EQ(printed_to_pool([] { zprintsize(7); }), "\\familyscriptscript");
}

// A multi-letter name in the hash at location p.
strnumber enter_name(pointer p, const std::string& name) {
  pool_fixture::append_bytes(name);
  const strnumber s = makestring();
  sethashtext(p, s);
  return s;
}

// zprintcs adds a space after names that end in a letter here, as a following letter would
// otherwise read as part of the name; zsprintcs never adds it in these cases. Active characters
// print without an escape, and locations outside the named regions print the "impossible" text.
TEST_F(Printing, ControlSequencesByLocation) {
  using namespace layout;
  enter_name(hash_base + 100, "myname");
  enter_name(frozen_null_font, "nofont");
  sethashtext(hash_base + 200, strptr + 5);  // a name string that does not exist
  const std::string impossible = "\\" + text_of(txt::print_impossible);
  const std::string nonexistent = "\\" + text_of(txt::print_nonexistent);
  const struct { pointer p; std::string full, plain; } cases[] = {
      {active_base + 'x', "x", "x"},
      {single_base + 'a', "\\a ", "\\a"},  // a letter: a space follows in token displays
      {single_base + '1', "\\1", "\\1"},
      {null_cs, "\\byname\\endname", "\\byname\\endname"},
      {hash_base + 100, "\\myname ", "\\myname"},
      {frozen_null_font, "\\nofont ", "\\nofont"},
      {undefined_control_sequence, impossible, impossible},
      {eqtb_size, impossible, impossible},
      {eqtbtop + 1, impossible, impossible},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printed_to_pool([&] { zprintcs(c.p); }), c.full) << c.p;
    EXPECT_EQ(printed_to_pool([&] { zsprintcs(c.p); }), c.plain) << c.p;
  }
  EXPECT_EQ(printed_to_pool([] { zprintcs(0); }), impossible);
  EXPECT_EQ(printed_to_pool([] { zprintcs(-5); }), impossible);
  EXPECT_EQ(printed_to_pool([] { zprintcs(hash_base + 200); }), nonexistent);
}

TEST_F(Printing, ControlSequencesInTheExtraHash) {
  // Ten extra slots exist, at offsets 0 to 9 from extra_hash_base. Offset 9 is thus the last valid
  // location and offset 10 the first that must be reported as impossible.
  hashextra = 10;
  plain_equivalents_again();
  enter_name(layout::extra_hash_base + 3, "spill");
  EXPECT_EQ(printed_to_pool([] { zprintcs(layout::extra_hash_base + 3); }), "\\spill ");
  EXPECT_EQ(printed_to_pool([] { zsprintcs(layout::extra_hash_base + 3); }), "\\spill");
  // An unnamed slot prints as a single null byte between the escape and the space, so the expected
  // text needs its explicit length of 3.
  EXPECT_EQ(printed_to_pool([] { zprintcs(layout::extra_hash_base + 9); }), std::string("\\\0 ", 3));  // empty slot
  EXPECT_EQ(printed_to_pool([] { zprintcs(layout::extra_hash_base + 10); }),
            "\\" + text_of(txt::print_impossible));
}

// Locations 515 and 517 have names; the unnamed ones between the bounds are skipped instead of
// giving empty lines.
TEST_F(Printing, FormatDebuggingListsNamesOnStandardError) {
  enter_name(layout::hash_base + 1, "alpha");
  enter_name(layout::hash_base + 3, "gamma");
  testing::internal::CaptureStderr();
  zprintcsnames(layout::hash_base, layout::hash_base + 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fmtdebug:csnames from 514 to 518:\nalpha|\ngamma|\n");
}

// A small main memory for hand-made nodes.
void small_memory() {
  // The tests choose node addresses by hand, from 100 to 200, instead of asking for free nodes, so
  // these bounds must enclose them.
  memmin = 0;
  memtop = memmax = 3000;
  allocate_main_memory();
}

// Streams 0 to 15 print as numbers and 16 prints as an asterisk; larger and negative values both
// print as a minus sign.
TEST_F(Printing, WriteNodesShowTheirStream) {
  small_memory();
  const pointer p = 200;
  settype(p, nodetype::whatsit);
  setsubtype(p, whatsitkind::write);
  const struct { halfword stream; const char* text; } cases[] = {
      {0, "\\writeline0"}, {15, "\\writeline15"}, {16, "\\writeline*"}, {17, "\\writeline-"}, {-1, "\\writeline-"},
  };
  for (const auto& c : cases) {
    setwhatstream(p, c.stream);
    EXPECT_EQ(printed_to_pool([&] { zprintwritewhatsit(txt::prim_writeline, p); }), c.text) << c.stream;
  }
}

// Integer and dimension leaves store their number; the others rebuild it
// from the four hexadecimal digits of the path (here 4660 = 0x1234).
TEST_F(Printing, SparseRegisterNumbers) {
  small_memory();
  const pointer root = 100, level1 = 110, level2 = 120, leaf = 130;
  constexpr quarterword box_kind = 4;
  // The root holds the register kind in its index and ends the chain with a null link. Each level
  // below holds one digit, and the links lead upward from leaf to root: 1*4096 + 2*256 + 3*16 + 4
  // = 4660.
  setsaindex(root, box_kind);
  setlink(root, null);
  setsaindex(level1, 1);
  setlink(level1, root);
  setsaindex(level2, 2);
  setlink(level2, level1);
  const pointer parent = 125;
  setsaindex(parent, 3);
  setlink(parent, level2);
  // A leaf's index packs the kind above its last digit: 16*4 + 4 = 68.
  setsaindex(leaf, 16 * box_kind + 4);
  setlink(leaf, parent);
  EXPECT_EQ(printed_to_pool([&] { zprintsanum(leaf); }), "4660");

  const pointer intleaf = 140, dimenleaf = 150;
  // The low digits 5 and 15 deliberately disagree with the stored numbers, whose last hexadecimal
  // digits are 15 (32767) and 12 (300). No links are set either, so only the stored number can
  // give the expected text.
  setsaindex(intleaf, 16 * 0 + 5);
  setsanum(intleaf, 32767);
  setsaindex(dimenleaf, 16 * 1 + 15);
  setsanum(dimenleaf, 300);
  EXPECT_EQ(printed_to_pool([&] { zprintsanum(intleaf); }), "32767");
  EXPECT_EQ(printed_to_pool([&] { zprintsanum(dimenleaf); }), "300");
}

}  // namespace
