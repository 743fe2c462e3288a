// The input stack: putting tokens back (brace balance, popping used-up
// levels, what it allocates), the ownership rules of ending token lists
// (whole lists, one reference, a macro's arguments), text levels over the
// buffer, the error-prompt clean-up, the capacity stops and the hooks it
// gives the error routine and the save stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pool_strings.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;

class InputStack : public ::testing::Test {
 protected:
  void SetUp() override { fresh_scanner_state(); }
  void TearDown() override { restore_default_hooks(); }
};

TEST_F(InputStack, StartsEmptyReadingTheTerminal) {
  EXPECT_EQ(inputptr, 0);
  EXPECT_EQ(inopen, 0);
  EXPECT_EQ(paramptr, 0);
  EXPECT_EQ(curinput.state, instate::new_line);
  EXPECT_EQ(curinput.name, inname::terminal);
  EXPECT_EQ(curinput.start, 1);
  EXPECT_EQ(alignstate, align_balanced);
  EXPECT_EQ(scannerstatus, scanstatus::normal);
  EXPECT_TRUE(inputstack_check_invariants());
}

TEST_F(InputStack, PuttingBackABraceKeepsTheBalance) {
  for (int c : {'{', '}'}) {
    terminal_line(std::string(1, static_cast<char>(c)));
    alignstate = 10;
    gettoken();
    const integer after_read = alignstate;
    backinput();
    EXPECT_EQ(alignstate, 10) << static_cast<char>(c);
    gettoken();
    EXPECT_EQ(alignstate, after_read) << static_cast<char>(c);
  }
}

TEST_F(InputStack, RepeatedPutBacksDoNotGrowTheStack) {
  terminal_line("Z");
  const integer used = dynused;
  for (int k = 0; k < 50; ++k) {
    curtok = chr_tok('a', cmd::letter);
    backinput();
    getnext();  // reads it; the level is used up but still there
    EXPECT_EQ(current().chr, 'a');
  }
  EXPECT_EQ(inputptr, 1);
  EXPECT_EQ(dynused, used + 1);  // only the last put-back list is held
  getnext();
  EXPECT_EQ(curchr, 'Z');
  EXPECT_EQ(dynused, used);
}

TEST_F(InputStack, BackerrorAndInserrorReportWithTheTokenPutBack) {
  for (bool inserted : {false, true}) {
    fresh_scanner_state();
    terminal_line("Z");
    curtok = chr_tok('q', cmd::letter);
    printerr(txt::scan_what_text);
    help();
    if (inserted)
      inserror();
    else
      backerror();
    EXPECT_TRUE(OKtointerrupt);
    EXPECT_EQ(history, hist::error_message_issued);
    EXPECT_EQ(curinput.index, inserted ? tokkind::inserted : tokkind::backed_up);
    getnext();
    EXPECT_EQ(curchr, 'q');
  }
}

TEST_F(InputStack, EndingAListReleasesWhatItsKindOwns) {
  terminal_line("Z");
  const integer used = dynused;
  // Inserted and backed-up lists are released whole.
  zbegintokenlist(token_chain({chr_tok('a', cmd::letter), chr_tok('b', cmd::letter)}),
                  tokkind::inserted);
  endtokenlist();
  EXPECT_EQ(dynused, used);
  // Arguments and templates belong to someone else.
  const pointer arg = token_chain({chr_tok('a', cmd::letter)});
  zbegintokenlist(arg, tokkind::parameter);
  endtokenlist();
  EXPECT_EQ(dynused, used + 1);
  zflushlist(arg);
  EXPECT_EQ(inputptr, 0);
}

TEST_F(InputStack, SharedListLevelHoldsOneReference) {
  terminal_line("Z");
  const pointer list = shared_list({chr_tok('a', cmd::letter)});
  zbegintokenlist(list, tokkind::every_par_text);
  EXPECT_EQ(info(list), null + 1);  // a second reference
  EXPECT_EQ(curinput.loc, link(list));
  getnext();
  EXPECT_EQ(curchr, 'a');
  getnext();  // the list ends and gives its reference back
  EXPECT_EQ(curchr, 'Z');
  EXPECT_EQ(info(list), null);
}

TEST_F(InputStack, MacroLevelReleasesExactlyItsOwnArguments) {
  terminal_line("Z");
  const integer used = dynused;
  paramstack[0] = token_chain({chr_tok('o', cmd::letter)});  // an enclosing macro's argument
  paramptr = 1;
  const pointer body = shared_list({chr_tok('x', cmd::letter)});
  zbegintokenlist(body, tokkind::macro);
  EXPECT_EQ(curinput.limit, 1);
  curinput.loc = link(body);
  paramstack[1] = token_chain({chr_tok('p', cmd::letter), chr_tok('q', cmd::letter)});
  paramstack[2] = token_chain({chr_tok('r', cmd::letter)});
  paramptr = 3;
  endtokenlist();
  EXPECT_EQ(paramptr, 1);
  EXPECT_EQ(info(body), null);
  EXPECT_EQ(dynused, used + 3);  // the outer argument and the body remain
}

TEST_F(InputStack, TraceOfAStartingTokenParameter) {
  set_int_par(layout::intpar::tracing_macros, 2);
  zbegintokenlist(shared_list({chr_tok('a', cmd::letter)}), tokkind::every_cr_text);
  zbegintokenlist(shared_list({chr_tok('b', cmd::letter)}), tokkind::mark_text);
  EXPECT_NE(transcript().find("\\onrow->a\n\\marker->b"), std::string::npos) << transcript();
}

TEST_F(InputStack, FileLevelsAreNumberedAndGiveTheirBufferBack) {
  terminal_line("Z");
  const int32_t first_before = first;
  line = 7;
  open_file_level("abc\ndef");
  EXPECT_EQ(inopen, 1);
  EXPECT_EQ(curinput.index, 1);
  EXPECT_EQ(curinput.start, first_before);
  EXPECT_EQ(linestack[1], 7);
  open_file_level("x", "other.vyk");
  EXPECT_EQ(curinput.index, 2);
  EXPECT_EQ(linestack[2], 1);
  EXPECT_TRUE(inputstack_check_invariants());
  endfilereading();
  EXPECT_EQ(line, 1);
  endfilereading();
  EXPECT_EQ(line, 7);
  EXPECT_EQ(first, first_before);
  EXPECT_EQ(inopen, 0);
  EXPECT_TRUE(inputstack_check_invariants());
}

TEST_F(InputStack, ErrorPromptDropsOnlyUsedUpInsertedTerminalText) {
  terminal_line("Z");
  curinput.loc = curinput.limit + 1;  // the bottom line is used up, but stays
  open_file_level("f");
  curinput.loc = curinput.limit + 1;  // a used-up file line stays too
  beginfilereading();                 // inserted terminal text, used up
  place_line("i");
  curinput.loc = curinput.limit + 1;
  beginfilereading();                 // inserted terminal text, not used up
  place_line("j");
  clearforerrorprompt();
  EXPECT_EQ(inopen, 3);
  curinput.loc = curinput.limit + 1;
  clearforerrorprompt();
  EXPECT_EQ(inopen, 1);
  EXPECT_GT(curinput.name, inname::last_special);
  endfilereading();
  clearforerrorprompt();
  EXPECT_EQ(inputptr, 0);
}

TEST_F(InputStack, SmallFormsForTheErrorRoutineAndTheSaveStack) {
  terminal_line("Z");
  errhooks.beginfilereading();
  EXPECT_EQ(inopen, 1);
  errhooks.setloc(40);
  errhooks.setlimit(41);
  EXPECT_EQ(curinput.loc, 40);
  EXPECT_EQ(curinput.limit, 41);
  endfilereading();
  alignstate = 5;
  curtok = 9;
  const scanner_token_state s = errhooks.get_token_state();
  EXPECT_EQ(s.alignstate, 5);
  EXPECT_EQ(s.tok, 9);
  line = 12;
  EXPECT_EQ(current_line(), 12);
  back_token(chr_tok('b', cmd::letter));
  EXPECT_EQ(curtok, 9);
  prepend_token(chr_tok('{', cmd::begin_group));
  EXPECT_EQ(alignstate, 4);
  getnext();
  EXPECT_EQ(current(), (token{cmd::begin_group, '{', 0}));
  getnext();
  EXPECT_EQ(current(), (token{cmd::letter, 'b', 0}));
}

TEST_F(InputStack, CapacityStops) {
  EXPECT_EXIT(
      {
        for (;;) zbegintokenlist(null, tokkind::inserted);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        for (;;) beginfilereading();
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(InputStack, UTemplateEndingOutsideItsEntryIsFatal) {
  zbegintokenlist(null, tokkind::u_template);
  alignstate = 500001;
  endtokenlist();
  EXPECT_EQ(alignstate, 0);
  zbegintokenlist(null, tokkind::u_template);
  alignstate = 500000;
  EXPECT_EXIT(endtokenlist(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
