// Expansion, macro calls and conditionals, driven through getxtoken on small
// documents: a registered INI table, a file level holding the document, and
// a stand-in for the main loop that performs macro definitions and records
// every other token it is given, until the end-run command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/display.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/expansion/toklists.h"
#include "engine/core/diagnostics/tracing.h"
#include "pool_strings.h"
#include "fixtures/main_fixture.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;

// The main-loop fixture's engine, with the escape character for printing
// and no new-line character.
void fresh_engine() {
  // The base reset runs first, so the two parameters set after it keep the values given here when
  // a test begins.
  main_fixture::fresh_engine();
  set_int_par(layout::intpar::escape_char, '\\');
  // Minus one equals no character code, so no printed character is turned into a line break and
  // the expected transcripts can be written literally.
  set_int_par(layout::intpar::new_line_char, -1);
}

// Turns a control sequence's location into printable text. The order of the tests matters: null_cs
// would fail both range tests and fall through to the hash lookup, and each later range assumes
// that the earlier ones were ruled out.
std::string name_of(pointer cs) {
  if (cs == layout::null_cs) return "\\<empty>";
  // An active character gets a tilde in front, so an active ! would be recorded as ~! and cannot
  // be confused with the plain character.
  if (cs < layout::single_base) return std::string("~") + static_cast<char>(cs - layout::active_base);
  if (cs < layout::null_cs) return std::string("\\") + static_cast<char>(cs - layout::single_base);
  const strnumber s = hashtext(cs);
  return "\\" + std::string(reinterpret_cast<const char*>(strpool + strstart[s]),
                            static_cast<size_t>(length(s)));
}

// The stand-in for the main loop: definitions with their long, outer and
// global prefixes are made, other tokens recorded (a control sequence as
// its name and a blank).
std::string run(const std::string& doc) {
  // No blank is put between the document and the end-run command. Its backslash ends a control
  // word standing last in the document, and an added blank could show up in the output that the
  // cases compare exactly.
  open_file_level(doc + "\\endrun\n");
  std::string out;
  // The modifiers of successive prefix commands are joined with OR. Bit 4 means global, and the
  // two low bits choose the kind of macro.
  int prefixes = 0;
  for (;;) {
    // Macros and conditionals are worked off inside this call, so the loop sees just what is left
    // after expansion. The token arrives in the globals curcmd, curchr and curcs.
    getxtoken();
    if (curcmd == cmd::stop) break;
    if (curcmd == cmd::prefix) {
      prefixes |= curchr;
      continue;
    }
    if (curcmd == cmd::def) {
      // Either the global prefix or the low bit of the definition command's own modifier makes the
      // definition global. This is worked out before gettoken replaces curchr with that of the
      // name being defined.
      const bool global = (prefixes & 4) != 0 || (curchr & 1) != 0;
      // The name is read without expansion; otherwise a macro that already has a meaning would be
      // expanded here and could not be redefined.
      gettoken();
      // The name is saved now because scanning the parameter text and the body reads more tokens
      // and changes curcs.
      const pointer p = curcs;
      zscantoks(true, (curchr & 2) != 0);
      // Masking with 3 drops the global bit and leaves 0 to 3, which is added to the plain call
      // code. The four results are the command codes for a macro with neither, one or both of the
      // other two prefixes.
      const quarterword c = static_cast<quarterword>(cmd::call + (prefixes & 3));
      if (global)
        zgeqdefine(p, c, defref);
      else
        zeqdefine(p, c, defref);
      // Prefixes apply to one definition, so they are forgotten once it is made. The same happens
      // below when another token comes between a prefix and a definition.
      prefixes = 0;
      continue;
    }
    prefixes = 0;
    // A zero curcs means a character token. A named token adds its own blank, which is why
    // expected strings such as "\\endpara cd}" contain a blank even though the scanner skipped the
    // one in the document.
    if (curcs == 0)
      out += static_cast<char>(curchr);
    else
      out += name_of(curcs) + " ";
  }
  return out;
}

bool transcript_has(const std::string& s) { return transcript().find(s) != std::string::npos; }

class Expand : public ::testing::Test {
 protected:
  void SetUp() override { fresh_engine(); }
  void TearDown() override {
    restore_default_hooks();
  }
};

struct doc_case {
  const char* doc;
  const char* out;
};

// Each case starts from a new engine, so a macro defined in one document cannot affect the next.
// The clean history shows that the output was reached without an error being reported and
// recovered from.
void expect_outputs(const doc_case* cases, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    fresh_engine();
    EXPECT_EQ(run(cases[k].doc), cases[k].out) << cases[k].doc;
    EXPECT_EQ(history, hist::spotless) << cases[k].doc << "\n" << transcript();
  }
}

// ---------------------------------------------------------------------------
// Arguments.

TEST_F(Expand, ArgumentsAreMatchedAgainstTheParameterText) {
  // The back-off cases depend on how much of a failed match can be kept. With delimiter abac and
  // input ababac, aba matches and then b comes instead of c; the first ab goes to the argument,
  // the second ab counts as a new partial match, and ac completes it, giving <ab>. With aab and
  // aaaab, two letters are given up one at a time, giving <aa>.
  const doc_case cases[] = {
      // undelimited arguments skip blanks, delimited ones keep them
      {"\\setmacro\\a#1#2{[#1|#2]}\\a x  y", "[x|y]"},
      {"\\setmacro\\b#1.#2.{<#1><#2>}\\b a. b.", "<a>< b>"},
      {"\\setmacro\\b#1.{<#1>}\\b{xy}.", "<xy>"},             // one group loses its braces
      {"\\setmacro\\b#1.{<#1>}\\b{x}{y}.", "<{x}{y}>"},
      {"\\setmacro\\b#1.{<#1>}\\b{x}y.", "<{x}y>"},
      {"\\setmacro\\b#1.{<#1>}\\b.", "<>"},                   // an empty argument
      {"\\setmacro\\c#1ab{<#1>}\\c aab", "<a>"},              // partial match backs off
      {"\\setmacro\\c#1aab{<#1>}\\c aaaab", "<aa>"},
      {"\\setmacro\\c#1abac{<#1>}\\c ababac", "<ab>"},
      {"\\setmacro\\d.#1{<#1>}\\d.x", "<x>"},                 // literal tokens first
      {"\\setmacro\\e#1{<#1>}\\e{a{b}c}", "<a{b}c>"},
      {"\\setmacro\\f{F}\\setmacro\\g#1{<#1#1>}\\g\\f", "<FF>"},
      {"\\setmacro\\h#1#{<#1>}\\h x{y}", "<x>{y}"},           // brace-delimited
  };
  expect_outputs(cases, std::size(cases));
}

TEST_F(Expand, NestedDefinitionsUseDoubledParameterCharacters) {
  // Calling \a with x replaces #1 and turns each doubled character into a single one, so \b is
  // defined with the body (x#1). Calling \b with y then gives (xy).
  EXPECT_EQ(run("\\setmacro\\a#1{\\setmacro\\b##1{(#1##1)}}\\a x\\b y"), "(xy)");
}

TEST_F(Expand, LiteralTokensThatDoNotMatchAbandonTheCall) {
  // The call expects a full stop and finds x. That x is consumed with the abandoned call, so just
  // y is left to be recorded.
  EXPECT_EQ(run("\\setmacro\\d.#1{<#1>}\\d xy"), "y");
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_TRUE(transcript_has("! The arguments of \\d do not fit its parameter text."));
}

TEST_F(Expand, ParagraphEndInAShortArgumentIsReported) {
  // The paragraph end is put back and read again after the error, while the letters ab already
  // gathered are dropped. The remaining cd and the right brace then come through as ordinary
  // tokens.
  EXPECT_EQ(run("\\setmacro\\e#1{<#1>}\\e{ab\\endpara cd}"), "\\endpara cd}");
  EXPECT_TRUE(transcript_has("?\n{ab\n"));  // the runaway argument
  EXPECT_TRUE(transcript_has("! A paragraph ended before the arguments of \\e were complete."));
}

TEST_F(Expand, LongMacrosAcceptParagraphEnds) {
  EXPECT_EQ(run("\\longargs\\setmacro\\e#1{<#1>}\\e{ab\\endpara cd}"), "<ab\\endpara cd>");
  EXPECT_EQ(history, hist::spotless);
}

TEST_F(Expand, ExtraRightBraceEndsTheCallThroughAParagraphEnd) {
  // The stray brace cannot be an argument. A paragraph end is inserted before it, and that ends
  // the call with the second message; both tokens are then read again, which gives the expected
  // output.
  EXPECT_EQ(run("\\setmacro\\e#1{<#1>}\\e}x"), "\\endpara }x");
  EXPECT_TRUE(transcript_has("! An argument of \\e has one right brace too many."));
  EXPECT_TRUE(transcript_has("! A paragraph ended before the arguments of \\e were complete."));
  // The brace is read twice, so its effect on alignstate has to be undone once or the count would
  // stay off balance.
  EXPECT_EQ(alignstate, align_balanced);
}

// ---------------------------------------------------------------------------
// Expansion control and name construction.

TEST_F(Expand, ExpansionControl) {
  // In the first case \f is held back while \x becomes XY, so \f takes X and Y and gives [Y]. In
  // the second, \f takes \x unexpanded as its first argument and Z as its second, which gives [Z].
  const doc_case cases[] = {
      {"\\setmacro\\x{XY}\\setmacro\\f#1#2{[#2]}\\expandpast\\f\\x", "[Y]"},
      {"\\setmacro\\x{XY}\\setmacro\\f#1#2{[#2]}\\f\\x Z", "[Z]"},
      {"\\setmacro\\x{XY}\\dontexpand\\x", "\\x "},
      {"\\dontexpand a", "a"},  // no effect on a character
      {"\\setmacro\\x{XY}\\expandpast\\dontexpand\\x", "XY"},  // \\x first, then the marker
  };
  expect_outputs(cases, std::size(cases));
}

TEST_F(Expand, NameConstruction) {
  const doc_case cases[] = {
      {"\\setmacro\\ab{AB}\\byname ab\\endname", "AB"},
      {"\\byname newname\\endname", "\\newname "},  // undefined becomes relax
      {"\\byname q\\endname", "\\q "},              // one character: a single-character name
      {"\\byname\\endname", "\\<empty> "},
      {"\\setmacro\\x{b}\\setmacro\\ab{AB}\\byname a\\x\\endname", "AB"},
  };
  expect_outputs(cases, std::size(cases));
  fresh_engine();
  // The lookups below need an engine in which this one document has run, so that the entry for
  // newname can have come from the name construction alone.
  run("\\byname newname\\endname");
  EXPECT_EQ(eqtype(find_cs("newname")), cmd::do_nothing);
  EXPECT_EQ(equiv(find_cs("newname")), 256);
}

TEST_F(Expand, NameConstructionEndingWithAnotherCommandIsReported) {
  // The constructed name is closed as soon as a command that is not a character turns up. That
  // command is put back, so \idle follows the expansion of \ab instead of being lost.
  EXPECT_EQ(run("\\setmacro\\ab{AB}\\byname ab\\idle"), "AB\\idle ");
  EXPECT_TRUE(transcript_has("! Inserted the missing \\endname."));
}

TEST_F(Expand, UndefinedControlSequenceIsReportedAndDropped) {
  EXPECT_EQ(run("a\\nosuchthing b"), "ab");
  EXPECT_TRUE(transcript_has("! Undefined command."));
}

TEST_F(Expand, ExpansionKeepsTheScanningState) {
  open_file_level("\\idle\n");
  // A macro without parameters: the list starts with the end of the parameter text, followed by a
  // body of one letter.
  const pointer x = define_cs("xx", cmd::call, shared_list({tok::end_match_token, chr_tok('a', cmd::letter)}));
  // The globals get values that differ from one another and from zero, so one that expand changes
  // or swaps with another shows up below.
  curval = 42;
  curvallevel = vallevel::dimen_val;
  radix = 16;
  curorder = 2;
  setlink(backuphead(), 77);
  // These three are set by hand because expand works on the current token and does not fetch one
  // itself.
  curcs = x;
  curcmd = cmd::call;
  curchr = equiv(x);
  expand();
  EXPECT_EQ(curval, 42);
  EXPECT_EQ(curvallevel, vallevel::dimen_val);
  EXPECT_EQ(radix, 16);
  EXPECT_EQ(curorder, 2);
  EXPECT_EQ(link(backuphead()), 77);
  EXPECT_EQ(expanddepth, 0);
}

// ---------------------------------------------------------------------------
// Conditionals.

TEST_F(Expand, Conditionals) {
  // Some results start with a blank. The blank after \testchar aa follows a character and survives
  // as " T", while one after a number or a control word is absorbed. In the nested \testcase rows
  // the inner \nextcase belongs to the inner test and must not be counted while skipping: case 1
  // is c, not b.
  const doc_case cases[] = {
      {"\\testtrue T\\otherwise F\\endtest", "T"},
      {"\\testfalse T\\otherwise F\\endtest", "F"},
      {"\\testfalse T\\endtest x", "x"},
      {"\\testfalse \\testtrue a\\otherwise b\\endtest\\otherwise c\\endtest", "c"},
      {"\\testtrue \\testfalse a\\otherwise b\\endtest\\otherwise c\\endtest", "b"},
      {"\\testnumber 3<4 T\\otherwise F\\endtest", "T"},
      {"\\testnumber 3>4 T\\otherwise F\\endtest", "F"},
      {"\\testnumber 4=4 T\\otherwise F\\endtest", "T"},
      {"\\testlength 1pt<2pt T\\otherwise F\\endtest", "T"},
      {"\\testodd 7 T\\otherwise F\\endtest", "T"},
      {"\\testodd -2 T\\otherwise F\\endtest", "F"},
      {"\\testchar aa T\\otherwise F\\endtest", " T"},
      {"\\testchar a\\idle T\\otherwise F\\endtest", "F"},
      {"\\testcategory ab T\\otherwise F\\endtest", " T"},
      {"\\testcategory a1 T\\otherwise F\\endtest", "F"},
      {"\\testcategory \\idle\\idle T\\otherwise F\\endtest", "T"},
      {"\\testvertical T\\otherwise F\\endtest", "T"},
      {"\\testhorizontal T\\otherwise F\\endtest", "F"},
      {"\\testinternal T\\otherwise F\\endtest", "F"},
      {"\\testvoid 0 T\\otherwise F\\endtest", "T"},
      {"\\testhblock 0 T\\otherwise F\\endtest", "F"},
      {"\\testreadend 3 T\\otherwise F\\endtest", "T"},
      {"\\testcase 1 a\\nextcase b\\nextcase c\\otherwise d\\endtest", "b"},
      {"\\testcase 0 a\\nextcase b\\otherwise d\\endtest", "a"},
      {"\\testcase 5 a\\nextcase b\\otherwise d\\endtest", "d"},
      {"\\testcase -1 a\\nextcase b\\otherwise d\\endtest", "d"},
      {"\\testcase 5 a\\nextcase b\\endtest x", "x"},
      {"\\testcase 1 \\testtrue a\\nextcase b\\endtest\\nextcase c\\endtest", "c"},
      {"\\testcase 1 a\\testfalse \\nextcase\\endtest\\nextcase c\\endtest", "c"},
  };
  expect_outputs(cases, std::size(cases));
}

TEST_F(Expand, SameMeaning) {
  // Macros are compared by command code, parameter text and body. The third row differs just in
  // the long prefix, the fourth just in the parameter text, and two undefined names count as
  // equal.
  const doc_case cases[] = {
      {"\\setmacro\\a{x}\\setmacro\\b{x}\\testsame\\a\\b T\\otherwise F\\endtest", "T"},
      {"\\setmacro\\a{x}\\setmacro\\b{y}\\testsame\\a\\b T\\otherwise F\\endtest", "F"},
      {"\\setmacro\\a{x}\\longargs\\setmacro\\b{x}\\testsame\\a\\b T\\otherwise F\\endtest", "F"},
      {"\\setmacro\\a#1{x}\\setmacro\\b{x}\\testsame\\a\\b T\\otherwise F\\endtest", "F"},
      {"\\testsame\\undefineda\\undefinedb T\\otherwise F\\endtest", "T"},
      {"\\testsame aa T\\otherwise F\\endtest", " T"},
      {"\\testsame ab T\\otherwise F\\endtest", "F"},
      {"\\testsame\\idle\\idle T\\otherwise F\\endtest", "T"},
  };
  expect_outputs(cases, std::size(cases));
}

TEST_F(Expand, DelimiterInsideTheTestIsDeferred) {
  // The else ends the second number while the test is still being read: it
  // waits behind a relax and then ends the true branch.
  EXPECT_EQ(run("\\setmacro\\n{2\\otherwise}\\testnumber 1<\\n T\\otherwise F\\endtest"),
            "\\idle ");
  // Since 1<2 holds, the waiting \otherwise starts skipping, and it passes the second \otherwise
  // on the way to \endtest without a complaint.
  EXPECT_EQ(history, hist::spotless);
  EXPECT_EQ(condptr, null);
}

TEST_F(Expand, ExtraDelimitersAreReported) {
  EXPECT_EQ(run("a\\endtest b"), "ab");
  EXPECT_TRUE(transcript_has("! Unexpected \\endtest."));
  fresh_engine();
  // While the false branch is skipped, \nextcase turns up outside a case test. It is reported,
  // skipping goes on to \otherwise, and the result is c.
  EXPECT_EQ(run("\\testfalse a\\nextcase b\\otherwise c\\endtest"), "c");
  EXPECT_TRUE(transcript_has("! Unexpected \\nextcase."));
}

TEST_F(Expand, MissingRelationIsReported) {
  // The blank ends the number 3, and the 4 found in place of a relation is read again as the
  // second number. The test becomes 3=4, which is false.
  EXPECT_EQ(run("\\testnumber 3 4 T\\otherwise F\\endtest"), "F");
  EXPECT_TRUE(transcript_has("! Inserted a missing = in \\testnumber."));
  EXPECT_EQ(condptr, null);
}

TEST_F(Expand, ConditionStackIsEmptyAfterwards) {
  // Three conditions are open at the deepest point: the true test, case 2 of the case test, and
  // the false test inside it. Three \endtest commands close them, and the saved values must unwind
  // to zero.
  run("\\testtrue\\testcase 2 a\\nextcase b\\nextcase \\testfalse\\otherwise c\\endtest\\endtest\\endtest");
  EXPECT_EQ(condptr, null);
  EXPECT_EQ(iflimit, 0);
  EXPECT_EQ(curif, 0);
  EXPECT_EQ(ifline, 0);
}

// ---------------------------------------------------------------------------
// The nesting bound.

void terminal_to_stderr() {
  // A death test matches its pattern against the child's standard error, while the engine reports
  // on standard output. The flush comes first so that text already buffered still goes to the old
  // stream.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Documents whose expansion calls itself without growing the input stack:
// a test or a name construction that reads its own macro again.
TEST_F(Expand, SelfReferencingExpansionEndsWithACapacityReport) {
  const char* docs[] = {
      "\\setmacro\\a{\\testnumber\\a}\\a",
      "\\setmacro\\a{\\testchar\\a}\\a",
      "\\setmacro\\a{\\byname\\a}\\a",
  };
  for (const char* doc : docs) {
    fresh_engine();
    // These settings send the capacity report to the terminal, where the child's redirected output
    // can be matched.
    interaction = mode_interaction::scroll;
    logopened = false;
    selector = sel::term_only;
    // The statement runs in a child process, so the parent survives the fatal exit and can go on
    // to the next document. The brackets in the pattern are escaped because it is a regular
    // expression.
    EXPECT_EXIT(
        {
          terminal_to_stderr();
          run(doc);
        },
        testing::ExitedWithCode(1), "Engine table full \\[expansion depth=10000\\]")
        << doc;
  }
}

// A constructed name longer than the line buffer stops the run instead of
// writing past the buffer's end.
TEST_F(Expand, ConstructedNameLongerThanTheBufferIsACapacityReport) {
  interaction = mode_interaction::scroll;
  logopened = false;
  selector = sel::term_only;
  EXPECT_EXIT(
      {
        terminal_to_stderr();
        bufsize = 500;  // in the child only
        allocate_line_buffer();
        first = 1;
        initialize_inputstack();
        run("\\setmacro\\x{aaaaaaaaaaaaaaaaaaaaaaaaa}\\setmacro\\y{\\x\\x\\x\\x}"
            "\\byname\\y\\y\\y\\y\\y\\y\\endname");
      },
      testing::ExitedWithCode(1), "Engine table full \\[buffer size=500\\]");
}

}  // namespace
