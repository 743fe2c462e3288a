// The lexical scanner: tokens of each category from a text level, the
// double-caret forms, control words and control symbols, line ends in each
// state, comments, ignored and invalid characters, files read line by line
// and their end, the outer check with its recoveries, token-list levels
// (arguments, the do-not-expand marker), the alignment insertion, the
// terminal prompt and the pausing prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/text/terminal.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/expansion/expand.h"
#include "pool_strings.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;
using layout::active_base;
using layout::single_base;

// The scanner works on global state, so every test starts from a fresh one and puts the default
// hooks back afterwards.
class Scanner : public ::testing::Test {
 protected:
  void SetUp() override { fresh_scanner_state(); }
  void TearDown() override { restore_default_hooks(); }
};

// The three parts of a token are command code, character or meaning, and control sequence; a plain
// character has 0 as the last.
token chr(int c, int category) { return {category, c, 0}; }

// The text without the line breaks that printing puts at the line width.
std::string unwrapped(std::string s) {
  std::erase(s, '\n');
  return s;
}
// The character part is ' ' whatever character or line end produced the space, so one constant
// serves for all comparisons.
const token space{cmd::spacer, ' ', 0};

// ---------------------------------------------------------------------------
// Characters from the buffer.

TEST_F(Scanner, EachCategoryGivesItsCommandCode) {
  // An arbitrary meaning. It shows that an active character returns the meaning from its table
  // entry together with the entry's location, and not its own character code.
  const pointer tilde_meaning = 77;
  seteqtype(active_base + '~', cmd::do_nothing);
  setequiv(active_base + '~', tilde_meaning);
  terminal_line("{}$&#_a1~");
  const std::vector<token> expected = {
      chr('{', cmd::begin_group), chr('}', cmd::end_group), chr('$', cmd::math_shift),
      chr('&', cmd::tab_mark),    chr('#', cmd::mac_param), chr('_', cmd::sub_mark),
      chr('a', cmd::letter),      chr('1', cmd::other_char),
      {cmd::do_nothing, tilde_meaning, active_base + '~'},
      space,  // the line end after text
  };
  // A value other than zero lets the '&' in the line through as an ordinary token; at level zero
  // it would end an alignment entry. The two braces cancel, so 7 has to come back.
  alignstate = 7;
  EXPECT_EQ(next_tokens(static_cast<int>(expected.size())), expected);
  EXPECT_EQ(alignstate, 7);  // one left and one right brace
}

TEST_F(Scanner, BracesMoveTheAlignmentBalance) {
  terminal_line("{{}");
  // The balance goes 0, 1, 2 and back to 1 as the three braces are read.
  alignstate = 0;
  getnext();
  EXPECT_EQ(alignstate, 1);
  getnext();
  EXPECT_EQ(alignstate, 2);
  getnext();
  EXPECT_EQ(alignstate, 1);
}

TEST_F(Scanner, DoubleCaretForms) {
  zeqtb[layout::cat_code_base + 127].setlink(cmd::other_char);
  struct Case {
    const char* line;
    std::vector<token> tokens;
  };
  // Two lowercase hexadecimal digits win: ^^41 is 0x41, 'A'. Otherwise one character is moved by
  // 64, down from 64 upwards and up below it: A is 65 - 64 = 1, z is 122 - 64 = 58, ? is 63 + 64 =
  // 127. Capitals are no digits, so ^^4G is 52 + 64 = 116, 't', followed by G. ^^5e gives a caret
  // that joins the next one to form ^^41. ^^M is 13, the line end.
  const Case cases[] = {
      {"^^41", {chr('A', cmd::letter)}},
      {"^^A", {chr(1, cmd::other_char)}},
      {"^^z", {chr(':', cmd::other_char)}},
      {"^^?", {chr(127, cmd::other_char)}},
      {"^^4G", {chr('t', cmd::letter), chr('G', cmd::letter)}},
      {"^^E8", {chr(5, cmd::other_char), chr('8', cmd::other_char)}},
      {"^^5e^41", {chr('A', cmd::letter)}},     // the reduced caret combines again
      {"a^^M x", {chr('a', cmd::letter), space}},  // a line end: the rest is dropped
      {"a^", {chr('a', cmd::letter), chr('^', cmd::sup_mark)}},
      {"^a", {chr('^', cmd::sup_mark), chr('a', cmd::letter)}},
      {"^^\xC1", {chr('^', cmd::sup_mark), chr('^', cmd::sup_mark)}},  // 8-bit: no form
  };
  for (const Case& c : cases) {
    fresh_scanner_state();
    // Repeated after the fresh state, because character 127 is otherwise invalid and ^^? would
    // raise an error.
    zeqtb[layout::cat_code_base + 127].setlink(cmd::other_char);
    terminal_line(c.line);
    EXPECT_EQ(next_tokens(static_cast<int>(c.tokens.size())), c.tokens) << c.line;
  }
}

TEST_F(Scanner, ControlWordsAndControlSymbols) {
  // The name gets the meaning of the letter q, so a token found through it differs from the
  // letters of the name and carries abc as its control sequence.
  const pointer abc = define_cs("abc", cmd::letter, 'q');
  struct Case {
    const char* line;
    std::vector<token> tokens;
  };
  // Blanks are skipped after a name made of letters, even a single one as in \a, and after control
  // space, but they count after another symbol such as \1. Caret forms are reduced while the name
  // is read: ^^63 is 'c', which completes \abc, and ^^5c is the backslash, which makes a
  // one-character name. A lone escape takes the end-of-line character '\r' as its name.
  const Case cases[] = {
      {"\\abc  d", {{cmd::letter, 'q', abc}, chr('d', cmd::letter)}},       // spaces skipped
      {"\\1 a", {{cmd::undefined_cs, null, single_base + '1'}, space}},     // not after a symbol
      {"\\a 1", {{cmd::undefined_cs, null, single_base + 'a'}, chr('1', cmd::other_char)}},
      {"\\ \\ x", {{cmd::undefined_cs, null, single_base + ' '},            // control space
                   {cmd::undefined_cs, null, single_base + ' '}, chr('x', cmd::letter)}},
      {"\\ab^^63 d", {{cmd::letter, 'q', abc}, chr('d', cmd::letter)}},      // caret in a name
      {"\\^^5cx", {{cmd::undefined_cs, null, single_base + '\\'}, chr('x', cmd::letter)}},
      {"\\", {{cmd::undefined_cs, null, single_base + '\r'}}},              // the line end
  };
  for (const Case& c : cases) {
    terminal_line(c.line);
    EXPECT_EQ(next_tokens(static_cast<int>(c.tokens.size())), c.tokens) << c.line;
  }
}

TEST_F(Scanner, ReducedNameStaysReducedInTheBuffer) {
  // In the line below ^^63 is 0x63, 'c', and ^^! is 33 + 64 = 97, 'a', so the letters join to
  // "abcax".
  const pointer name = define_cs("abcax", cmd::letter, 'q');
  terminal_line("\\ab^^63^^!x z");
  const int32_t limit_before = curinput.limit;
  const int32_t start = curinput.start;
  const int32_t first_before = first;
  getnext();
  EXPECT_EQ(curcs, name);
  // Four characters shrink to one and then three to one, which makes 3 + 2 = 5. The rest of the
  // line moves down by as much, and limit and first move with it.
  EXPECT_EQ(curinput.limit, limit_before - 5);  // a hexadecimal form (3) and a shifted one (2)
  EXPECT_EQ(first, first_before - 5);
  // The escape, five letters, a blank and z are the eight characters that are left, now without
  // carets.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + start), 8), "\\abcax z");
  EXPECT_EQ(next_tokens(2), (std::vector<token>{chr('z', cmd::letter), space}));
}

TEST_F(Scanner, NewNamesOnlyThroughGettoken) {
  terminal_line("\\newname\\newname");
  // getnext looks a name up without entering it, so an unknown name gives the common undefined
  // location. gettoken enters the same name and gets a location of its own.
  getnext();
  EXPECT_EQ(curcs, layout::undefined_control_sequence);
  gettoken();
  EXPECT_NE(curcs, layout::undefined_control_sequence);
  EXPECT_EQ(curcs, find_cs("newname"));
  EXPECT_EQ(curtok, tok::cs_token_flag + curcs);
  // Entering names has to be switched off again when gettoken returns; otherwise a later getnext
  // would create them too.
  EXPECT_TRUE(nonewcontrolsequence);
}

TEST_F(Scanner, GettokenFormsTokenValues) {
  terminal_line("a~\\x");
  gettoken();
  // A character token is 256 times its command code plus the character.
  EXPECT_EQ(curtok, 256 * cmd::letter + 'a');
  gettoken();
  // An active character counts as a control sequence here: its token is the flag plus its
  // location, and holds no command code.
  EXPECT_EQ(curtok, 4096 + '~');
  gettoken();
  EXPECT_EQ(curtok, tok::cs_token_flag + single_base + 'x');
}

TEST_F(Scanner, EscapeAtTheEndOfALineWithoutEndLineCharacter) {
  set_int_par(layout::intpar::end_line_char, -1);
  terminal_line("Z");
  // Three lines: x with an escape at the very end, y, and an empty one. The escape finds no
  // character after it and gives the control sequence with the empty name.
  open_file_level("x\\\ny\n\n");
  // No line-end character: the lines give no spaces, the empty line nothing.
  EXPECT_EQ(next_tokens(4), (std::vector<token>{chr('x', cmd::letter),
                                                {cmd::undefined_cs, null, layout::null_cs},
                                                chr('y', cmd::letter), chr('Z', cmd::letter)}));
}

// ---------------------------------------------------------------------------
// Lines of a file.

TEST_F(Scanner, LineEndsInEachState) {
  // The Z on the terminal line serves as a marker: when it is read, the file level above it has
  // ended.
  terminal_line("Z");
  // The six lines are "a", an empty one, "b " with a blank at its end, one of two blanks,
  // "c%comment" and "d".
  open_file_level("a\n\nb \n  \nc%comment\nd");
  // The paragraph end is delivered as the control sequence at parloc, although no such name stands
  // in the file.
  const token par{cmd::par_end, 256, parloc};
  const std::vector<token> expected = {
      chr('a', cmd::letter), space,  // mid line: a space
      par,                           // new line: the paragraph end
      chr('b', cmd::letter), space,  // the space; the line end in skip blanks gives nothing
      par,                           // a blank line is empty
      chr('c', cmd::letter),         // the comment takes the line end too
      chr('d', cmd::letter), space,
      chr('Z', cmd::letter),         // the file ended: back at the terminal line
  };
  EXPECT_EQ(next_tokens(static_cast<int>(expected.size())), expected);
  EXPECT_EQ(inopen, 0);
  EXPECT_EQ(inputptr, 0);
}

TEST_F(Scanner, FileEndPrintsTheClosingParenthesis) {
  terminal_line("Z");
  open_file_level("a");
  ASSERT_EQ(openparens, 1);
  // The tokens are a, the space for the line end, and Z. Asking for the third one finds the end of
  // the file and closes its level.
  next_tokens(3);
  EXPECT_EQ(openparens, 0);
  EXPECT_EQ(transcript(), ")");
  EXPECT_EQ(line, 0);  // the terminal's line number is back
}

TEST_F(Scanner, LineNumbersCountTheLinesRead) {
  terminal_line("Z");
  open_file_level("a\nb\nc");
  EXPECT_EQ(line, 1);
  next_tokens(3);  // a, space, b
  EXPECT_EQ(line, 2);
  next_tokens(2);  // space, c
  EXPECT_EQ(line, 3);
}

TEST_F(Scanner, InactiveEndLineCharacterGivesNoSpaces) {
  // Character codes end at 255, so 256 switches the character off just as -1 does in the test
  // above.
  set_int_par(layout::intpar::end_line_char, 256);
  terminal_line("Z");
  open_file_level("a\nb");
  EXPECT_EQ(next_tokens(3),
            (std::vector<token>{chr('a', cmd::letter), chr('b', cmd::letter), chr('Z', cmd::letter)}));
}

TEST_F(Scanner, IgnoredCharactersVanish) {
  // The length is given because the text holds zero bytes, at which a plain C string would stop.
  terminal_line(std::string("a\0\0b", 4));
  EXPECT_EQ(next_tokens(2), (std::vector<token>{chr('a', cmd::letter), chr('b', cmd::letter)}));
}

TEST_F(Scanner, InvalidCharacterIsAnErrorAndIsDropped) {
  // The literal is split because b is a hexadecimal digit and would otherwise become part of the
  // \x escape.
  terminal_line("a\x7f" "b");
  EXPECT_EQ(next_tokens(2), (std::vector<token>{chr('a', cmd::letter), chr('b', cmd::letter)}));
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_TRUE(deletionsallowed);
  EXPECT_NE(transcript().find("This line holds a character whose category is invalid"),
            std::string::npos);
}

TEST_F(Scanner, SpaceCharactersAllReadAsTheSpaceToken) {
  // The tab now has the category of a blank. The first one gives a token with the character ' ',
  // not the tab's own code, and the blanks after it are skipped.
  zeqtb[layout::cat_code_base + '\t'].setlink(cmd::spacer);
  terminal_line("a\t  \tb");
  EXPECT_EQ(next_tokens(3), (std::vector<token>{chr('a', cmd::letter), space, chr('b', cmd::letter)}));
}

// ---------------------------------------------------------------------------
// Token-list levels.

TEST_F(Scanner, TokenListGivesItsTokensThenEnds) {
  terminal_line("Z");
  const pointer x = define_cs("xx", cmd::other_char, 5);
  // A control sequence in a list is looked up when it is read, so \xx appears with its current
  // meaning, command other_char and value 5.
  zbegintokenlist(token_chain({chr_tok('{', cmd::begin_group), cs_tok(x), chr_tok('}', cmd::end_group)}),
                  tokkind::inserted);
  // Braces from a token list move the balance like those from a line, so the pair has to leave the
  // 3 unchanged.
  alignstate = 3;
  // The fourth request finds the list used up, drops its level and goes on with the terminal line.
  EXPECT_EQ(next_tokens(4), (std::vector<token>{chr('{', cmd::begin_group),
                                                {cmd::other_char, 5, x},
                                                chr('}', cmd::end_group),
                                                chr('Z', cmd::letter)}));
  EXPECT_EQ(alignstate, 3);
  EXPECT_EQ(inputptr, 0);
}

TEST_F(Scanner, ArgumentReferenceReadsTheArgument) {
  terminal_line("Z");
  // Each argument is a token list of its own: the first is p, the second q r.
  paramstack[0] = token_chain({chr_tok('p', cmd::letter)});
  paramstack[1] = token_chain({chr_tok('q', cmd::letter), chr_tok('r', cmd::letter)});
  paramptr = 2;
  pushinput();  // a macro level whose arguments start at 0, body "#2#1"
  curinput.state = instate::token_list;
  curinput.index = tokkind::macro;
  // For a macro level limit is the index in paramstack where its arguments begin, so #1 is entry 0
  // + 1 - 1 = 0 and #2 is entry 1.
  curinput.limit = 0;
  curinput.start = shared_list({});
  // The body asks for the second argument before the first, so q and r have to arrive ahead of p.
  curinput.loc = token_chain({tok::out_param_token + 2, tok::out_param_token + 1});
  EXPECT_EQ(next_tokens(3), (std::vector<token>{chr('q', cmd::letter), chr('r', cmd::letter),
                                                chr('p', cmd::letter)}));
}

TEST_F(Scanner, DoNotExpandMarkerSuppressesExpandableTokensOnly) {
  const pointer m = define_cs("mac", cmd::call, 4711);
  const pointer r = define_cs("rel", cmd::letter, 'r');
  terminal_line("Z");
  // The list begun last lies on top and is read first, so \mac comes before \rel in the expected
  // tokens.
  zbegintokenlist(token_chain({cs_tok(layout::frozen_dont_expand), cs_tok(r)}), tokkind::backed_up);
  zbegintokenlist(token_chain({cs_tok(layout::frozen_dont_expand), cs_tok(m)}), tokkind::backed_up);
  // The marker itself does not appear. \mac, whose command can be expanded, turns into do_nothing
  // with 257 but keeps its location, while \rel comes through with its normal meaning.
  EXPECT_EQ(next_tokens(2), (std::vector<token>{{cmd::do_nothing, 257, m}, {cmd::letter, 'r', r}}));
}

// ---------------------------------------------------------------------------
// The outer check.

bool log_has(const std::string& s) { return transcript().find(s) != std::string::npos; }

class OuterCheck : public Scanner {
 protected:
  void SetUp() override {
    Scanner::SetUp();
    // A recovery inside macro arguments changes longstate. The reset keeps one case from passing
    // on its result to the next, since the loop over the cases calls SetUp itself.
    longstate = 0;
    name = define_cs("defined", cmd::call, null);
    outer = define_cs("outermac", cmd::outer_call, null);
    // The error messages name this control sequence, which is where "of \defined" comes from.
    warningindex = name;
    terminal_line("Z");
  }
  // Locations of the name that is being defined or used, and of the macro that may not appear in
  // such places.
  pointer name = 0, outer = 0;
};

TEST_F(OuterCheck, FileEndInsideADefinitionIsARunaway) {
  open_file_level("a");
  scannerstatus = scanstatus::defining;
  EXPECT_EQ(next_tokens(2), (std::vector<token>{chr('a', cmd::letter), space}));
  getnext();  // the file ends: a right brace is inserted
  EXPECT_EQ(current(), chr('}', cmd::end_group));
  EXPECT_TRUE(log_has("Unfinished definition?")) << transcript();
  EXPECT_EQ(history, hist::error_message_issued);
  const std::string log = transcript();
  EXPECT_NE(log.find("! The file ended while scanning definition of \\defined."), std::string::npos)
      << log;
  EXPECT_TRUE(deletionsallowed);
  // The test stands in for the definition scanner, which would be finished at the inserted brace.
  // With the status back at normal, reading goes on without another check.
  scannerstatus = scanstatus::normal;
  getnext();
  EXPECT_EQ(current(), chr('Z', cmd::letter));
}

TEST_F(OuterCheck, OuterMacroInARecoveryIsReadAgainAfterIt) {
  struct Case {
    int32_t status;
    const char* what;
    std::vector<halfword> inserted;
  };
  // What is inserted depends on what was being read: a brace closes a definition or a text, a
  // paragraph end breaks off a macro's arguments, and a preamble needs the end of its row before
  // the brace.
  const Case cases[] = {
      {scanstatus::defining, "definition", {tok::right_brace_token + '}'}},
      {scanstatus::matching, "use", {partoken}},
      {scanstatus::aligning, "preamble", {cs_tok(layout::frozen_cr), tok::right_brace_token + '}'}},
      {scanstatus::absorbing, "text", {tok::right_brace_token + '}'}},
  };
  for (const Case& c : cases) {
    // Gives every case a fresh scanner, new names and a cleared longstate.
    SetUp();
    zbegintokenlist(token_chain({cs_tok(outer)}), tokkind::inserted);
    scannerstatus = c.status;
    getnext();
    EXPECT_EQ(current(), space) << c.what;  // the caller sees a space
    if (c.status == scanstatus::aligning) {
      EXPECT_EQ(alignstate, -align_balanced);
    }
    // The macro was put back and is about to be read again. Under the old status it would set off
    // the same error once more.
    scannerstatus = scanstatus::normal;
    // The inserted tokens come first and the outer macro after them, so the unfinished construct
    // is closed before the macro is seen.
    for (halfword t : c.inserted) {
      gettoken();
      EXPECT_EQ(curtok, t) << c.what;
    }
    gettoken();
    EXPECT_EQ(curtok, cs_tok(outer)) << c.what;
    const std::string expected =
        std::string("! A control sequence that may not appear here was found while scanning ") +
        c.what + " of \\defined.";
    // The message is longer than a printed line, so the breaks have to be removed before the
    // search.
    EXPECT_NE(unwrapped(transcript()).find(expected), std::string::npos) << transcript();
    // A paragraph end put into a macro's arguments abandons the call.
    EXPECT_EQ(longstate == cmd::outer_call, c.status == scanstatus::matching) << c.what;
  }
}

TEST_F(OuterCheck, SkippedConditionalGetsItsEndInserted) {
  open_file_level("a");
  scannerstatus = scanstatus::skipping;
  skipline = 12;
  curif = 3;
  // Reads a and the space, so that the next request meets the end of the file while text is being
  // skipped.
  next_tokens(2);
  getnext();
  curif = 0;
  EXPECT_EQ(curcs, layout::frozen_fi);
  EXPECT_EQ(curcmd, cmd::fi_or_else);
  const std::string log = transcript();
  EXPECT_NE(log.find("! Unfinished \\testlength; all text was ignored after line 12."), std::string::npos)
      << log;
  EXPECT_NE(log.find("The file ended while"), std::string::npos);
  EXPECT_FALSE(log_has("Unfinished definition?"));
}

TEST_F(OuterCheck, OuterMacroInAReadLineIsNotPutBack) {
  beginfilereading();
  // A name in this range marks the level as a line read from a stream and not as terminal text or
  // a file.
  curinput.name = inname::read_stream0 + 3;
  place_line("\\outermac");
  scannerstatus = scanstatus::absorbing;
  // The caller sees a space as in the other recoveries, and the closing brace is still inserted.
  getnext();
  EXPECT_EQ(current(), space);
  scannerstatus = scanstatus::normal;
  gettoken();
  EXPECT_EQ(curtok, tok::right_brace_token + '}');
  // Three zeros report that the read line is over. Had the macro been put back, it would have
  // appeared here instead.
  getnext();  // the read line has ended
  EXPECT_EQ(current(), (token{0, 0, 0}));
}

TEST_F(OuterCheck, NormalStatusLetsOuterMacrosThrough) {
  zbegintokenlist(token_chain({cs_tok(outer)}), tokkind::inserted);
  getnext();
  EXPECT_EQ(current(), (token{cmd::outer_call, null, outer}));
  EXPECT_EQ(history, hist::spotless);
}

// ---------------------------------------------------------------------------
// Alignment entries.

// At brace level zero an alignment entry ends: the alignments take over
// (until they exist, the run stops naming them).
TEST_F(Scanner, TabAtBraceLevelZeroEndsTheAlignmentEntry) {
  // The first '&' is read at level one, inside the braces, and is an ordinary token; the second is
  // at level zero.
  terminal_line("{&}&");
  alignstate = 0;
  EXPECT_EQ(next_tokens(3), (std::vector<token>{chr('{', cmd::begin_group), chr('&', cmd::tab_mark),
                                                chr('}', cmd::end_group)}));
  // The child uses stderr as its transcript, so that the message can be matched.
  EXPECT_EXIT(
      {
        logfile = stderr;
        getnext();
      },
      ::testing::ExitedWithCode(1), "not yet built: alignment templates");
}

TEST_F(Scanner, TabAtLevelZeroInAPreambleIsFatal) {
  terminal_line("&");
  alignstate = 0;
  // The same character at the same level as in the test before, but with the status of a preamble,
  // ends the run.
  scannerstatus = scanstatus::aligning;
  EXPECT_EXIT(getnext(), ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------------------
// The terminal.

TEST_F(Scanner, TerminalRunsOutInBatchModeIsFatal) {
  terminal_line("a");
  // Uses up the letter and the space for the line end, so the next request needs a new line from
  // the terminal, which batch mode cannot ask for.
  next_tokens(2);
  EXPECT_EXIT(getnext(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Scanner, TerminalAsksForAnotherLineWithTheStarPrompt) {
  // Scroll mode, unlike batch mode, still reads from the terminal when the input runs out.
  interaction = mode_interaction::scroll;
  FILE* answers = std::tmpfile();
  std::fputs("xy\n", answers);
  std::rewind(answers);
  termin = answers;
  selector = sel::term_and_log;  // the answer is echoed to the transcript
  terminal_line("");
  curinput.loc = curinput.limit + 1;  // the empty first line is used up
  getnext();  // the first line was empty: the request, then the prompt
  // Put back before the checks, so that termin does not refer to the file that is closed at the
  // end.
  termin = stdin;
  EXPECT_EQ(current(), chr('x', cmd::letter));
  EXPECT_EQ(next_tokens(2), (std::vector<token>{chr('y', cmd::letter), space}));
  const std::string log = transcript();
  EXPECT_NE(log.find("(Type a command, or \\endrun to finish the run.)"), std::string::npos) << log;
  // The star is the prompt, and the typed line follows it directly in the transcript.
  EXPECT_NE(log.find("*xy"), std::string::npos) << log;
  std::fclose(answers);
}

TEST_F(Scanner, InsertedTerminalTextEndsWithoutAPrompt) {
  terminal_line("Z");
  beginfilereading();
  place_line("q");
  // Moves limit down by one so that it marks the q itself; no space follows it in the expected
  // tokens.
  curinput.limit -= 1;  // inserted text has no end-of-line character
  EXPECT_EQ(next_tokens(2), (std::vector<token>{chr('q', cmd::letter), chr('Z', cmd::letter)}));
  EXPECT_EQ(inopen, 0);
}

TEST_F(Scanner, PausingLetsTheUserReplaceALine) {
  interaction = mode_interaction::scroll;
  set_int_par(layout::intpar::pausing, 1);
  FILE* answers = std::tmpfile();
  std::fputs("\nnew\n", answers);  // keep the first line, replace the second
  std::rewind(answers);
  termin = answers;
  terminal_line("Z");
  open_file_level("a\nb\nc");
  // The empty answer keeps the line a with its line end, and the second answer puts "new" in place
  // of b.
  EXPECT_EQ(next_tokens(5), (std::vector<token>{chr('a', cmd::letter), space, chr('n', cmd::letter),
                                                chr('e', cmd::letter), chr('w', cmd::letter)}));
  termin = stdin;
  std::fclose(answers);
}

// ---------------------------------------------------------------------------
// The end-of-file list of the extended mode.

TEST_F(Scanner, EndOfFileListIsInsertedOncePerFile) {
  // The condition is fixed when the program is compiled, so the test is skipped in a build without
  // the extended mode.
  if constexpr (!layout::extended) GTEST_SKIP() << "no end-of-file list in this program";
  const pointer list = shared_list({chr_tok('e', cmd::letter)});
  // The level that reads the list adds a reference to it, and the last check finds that reference
  // given back.
  zeqtb[layout::toks_par_loc(layout::tokpar::every_eof)].setlink(list);
  terminal_line("Z");
  open_file_level("a");
  // The e comes after the last line of the file and before the terminal's Z, and it comes once:
  // the end of the file is met again after the list but does not insert it a second time.
  EXPECT_EQ(next_tokens(4), (std::vector<token>{chr('a', cmd::letter), space, chr('e', cmd::letter),
                                                chr('Z', cmd::letter)}));
  EXPECT_EQ(inopen, 0);
  EXPECT_EQ(info(list), null);  // the level's reference went back
}

}  // namespace
