// Building token lists: definitions (parameter text, body, argument
// references, the brace rule, the three parameter errors and the missing
// body), reads from a stream (lines joined while braces are open, an
// unmatched right brace, plain-character reads), pool text as tokens, and
// the conversions that need no scanner of values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/expansion/conditionals.h"
#include "engine/core/input/filenames.h"
#include "engine/core/expansion/scanning.h"
#include "engine/core/expansion/toklists.h"
#include "pool_strings.h"
#include "fixtures/scanner_fixture.h"

namespace {

using namespace scanner_fixture;

class TokLists : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_scanner_state();
    initialize_toklists();
    for (uint8_t& r : readopen) r = readstate::closed;
  }
  void TearDown() override {
    for (FILE*& f : readfile) {
      if (f != nullptr) std::fclose(f);
      f = nullptr;
    }
    restore_default_hooks();
  }
};

// The tokens of the list that follows node p.
std::vector<halfword> tokens_after(pointer p) {
  std::vector<halfword> out;
  for (pointer q = link(p); q != null; q = link(q)) out.push_back(info(q));
  return out;
}

halfword letter(int c) { return chr_tok(c, cmd::letter); }
halfword other(int c) { return chr_tok(c, cmd::other_char); }
const halfword hash = chr_tok('#', cmd::mac_param);
const halfword lbrace = chr_tok('{', cmd::begin_group);
const halfword rbrace = chr_tok('}', cmd::end_group);
const halfword match = tok::match_token + '#';
const halfword endmatch = tok::end_match_token;
halfword arg(int n) { return tok::out_param_token + n; }

// A definition read from the terminal line s (the scanner stands after the
// name being defined).
std::vector<halfword> definition(const std::string& s) {
  terminal_line(s);
  zscantoks(true, false);
  return tokens_after(defref);
}

// ---------------------------------------------------------------------------
// Definitions.

TEST_F(TokLists, DefinitionLayoutOfParametersAndBody) {
  struct Case {
    const char* text;
    std::vector<halfword> list;
  };
  const Case cases[] = {
      {"{ab}", {endmatch, letter('a'), letter('b')}},
      {"#1x#2{#2#1}", {match, letter('x'), match, endmatch, arg(2), arg(1)}},
      // A doubled parameter character stands for one in the body.
      {"#1{##1#1}", {match, endmatch, hash, other('1'), arg(1)}},
      // Inner braces are kept; the outer ones are not.
      {"{a{b}}", {endmatch, letter('a'), lbrace, letter('b'), rbrace}},
      // The brace after a final parameter character ends the parameter
      // text and comes back after the body.
      {"#1#{x}", {match, lbrace, endmatch, letter('x'), lbrace}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(definition(std::string(c.text) + "%"), c.list);
    EXPECT_EQ(tokenrefcount(defref), null);
    EXPECT_EQ(scannerstatus, scanstatus::normal);
  }
  EXPECT_EQ(history, hist::spotless);
}

TEST_F(TokLists, ParameterErrorsKeepTheDefinitionGoing) {
  struct Case {
    const char* text;
    std::vector<halfword> list;
  };
  const Case cases[] = {
      // Out of order: numbered 1 anyway, the digit read again as text.
      {"#2{#1}", {match, other('2'), endmatch, arg(1)}},
      // A tenth parameter: the character after the parameter character is
      // stored as it is.
      {"#1#2#3#4#5#6#7#8#9#0{}",
       {match, match, match, match, match, match, match, match, match, other('0'), endmatch}},
      // A reference to a parameter the text does not have: the parameter
      // character stays, the digit is read again.
      {"#1{#2}", {match, endmatch, hash, other('2')}},
      {"{#a}", {endmatch, hash, letter('a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    history = hist::spotless;
    EXPECT_EQ(definition(std::string(c.text) + "%"), c.list);
    EXPECT_EQ(history, hist::error_message_issued);
  }
}

TEST_F(TokLists, RightBraceBeforeTheBodyGivesAnEmptyBody) {
  alignstate = 5;
  EXPECT_EQ(definition("#1}x"), (std::vector<halfword>{match, endmatch}));
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_EQ(alignstate, 5);  // the brace's decrement is made up for
  getnext();
  EXPECT_EQ(curchr, 'x');  // the brace is used up
}

TEST_F(TokLists, IllegalParameterNamesTheControlSequenceDefined) {
  const pointer name = define_cs("greet", cmd::call, null);
  curcs = name;
  definition("{#5}%");
  EXPECT_NE(transcript().find("definition of \\greet."), std::string::npos) << transcript();
}

TEST_F(TokLists, ExpandedDefinitionExpandsMacrosButKeepsProtectedOnes) {
  const pointer ab = define_cs("ab", cmd::call, shared_list({endmatch, letter('a'), letter('b')}));
  terminal_line("#1{\\ab#1{\\ab}##}%");
  zscantoks(true, true);
  EXPECT_EQ(tokens_after(defref), (std::vector<halfword>{match, endmatch, letter('a'), letter('b'),
                                                         arg(1), lbrace, letter('a'), letter('b'),
                                                         rbrace, hash}));
  EXPECT_EQ(eqtype(ab), cmd::call);
  if constexpr (layout::extended) {
    const pointer kept =
        define_cs("kept", cmd::call, shared_list({tok::protected_token, endmatch, letter('z')}));
    terminal_line("{\\kept\\ab}%");
    zscantoks(true, true);
    EXPECT_EQ(tokens_after(defref),
              (std::vector<halfword>{endmatch, cs_tok(kept), letter('a'), letter('b')}));
  }
}

// ---------------------------------------------------------------------------
// Value insertion.

// The tokens behind the temporary head that thetoks leaves for the input s.
std::vector<halfword> value_tokens(const std::string& s, halfword modifier = 0) {
  terminal_line(s);
  curchr = modifier;
  const pointer last_node = thetoks();
  const std::vector<halfword> out = tokens_after(temphead());
  EXPECT_EQ(link(last_node), null);
  return out;
}

// The digits and other characters of s as other-character tokens.
std::vector<halfword> others(const std::string& s) {
  std::vector<halfword> out;
  for (unsigned char c : s) out.push_back(c == ' ' ? tok::space_token : other(c));
  return out;
}

TEST_F(TokLists, ValueOfIntegersDimensionsAndTokenLists) {
  define_cs("cnt", cmd::assign_int, layout::count_base + 3);
  seteqtbint(layout::count_base + 3, -42);
  EXPECT_EQ(value_tokens("\\cnt%"), others("-42"));
  define_cs("len", cmd::assign_dimen, layout::scaled_base + 1);
  seteqtbint(layout::scaled_base + 1, 3 * 65536 / 2);
  EXPECT_EQ(value_tokens("\\len%"), others("1.5pt"));
  const pointer ab = define_cs("ab", cmd::call, shared_list({endmatch, letter('a')}));
  define_cs("list", cmd::assign_toks, layout::toks_base + 1);
  setequiv(layout::toks_base + 1, shared_list({cs_tok(ab), letter('q')}));
  EXPECT_EQ(value_tokens("\\list%"), (std::vector<halfword>{cs_tok(ab), letter('q')}));
  setequiv(layout::toks_base + 1, null);
  EXPECT_EQ(value_tokens("\\list%"), std::vector<halfword>{});
}

TEST_F(TokLists, ValueOfGlueDropsTheReferenceItTook) {
  define_cs("gap", cmd::assign_glue, layout::skip_base + 4);
  const pointer g = staticmem::filglue;
  setequiv(layout::skip_base + 4, g);
  const halfword refs = gluerefcount(g);
  EXPECT_EQ(value_tokens("\\gap%"), others("0.0pt plus 1.0inf"));
  EXPECT_EQ(gluerefcount(g), refs);
}

TEST_F(TokLists, ExpandedDefinitionDoesNotExpandInsertedValues) {
  const pointer ab = define_cs("ab", cmd::call, shared_list({endmatch, letter('a')}));
  define_cs("list", cmd::assign_toks, layout::toks_base + 1);
  setequiv(layout::toks_base + 1, shared_list({cs_tok(ab), letter('q')}));
  define_cs("valueof", cmd::the, 0);
  terminal_line("{\\valueof\\list\\ab}%");
  zscantoks(true, true);
  EXPECT_EQ(tokens_after(defref),
            (std::vector<halfword>{endmatch, cs_tok(ab), letter('q'), letter('a')}));
}

TEST_F(TokLists, UnexpandedTextOfTheExtendedMode) {
  if constexpr (!layout::extended) GTEST_SKIP() << "extended mode only";
  const pointer ab = define_cs("ab", cmd::call, shared_list({endmatch, letter('a')}));
  EXPECT_EQ(value_tokens("{\\ab{#}}%", 1),
            (std::vector<halfword>{cs_tok(ab), lbrace, hash, rbrace}));
  EXPECT_EQ(value_tokens("{\\ab #}%", 5), others("\\ab ##"));
  const pointer saved = defref;
  terminal_line("{}%");
  scangeneraltext();
  EXPECT_EQ(curval, temphead());
  EXPECT_EQ(link(temphead()), null);
  EXPECT_EQ(defref, saved);  // an outer definition's list is kept
}

// ---------------------------------------------------------------------------
// Pool text as tokens.

TEST_F(TokLists, PoolTextBecomesOtherCharactersAndSpaces) {
  const int32_t b = poolptr;
  pool_fixture::append_bytes("a 1");
  const pointer last_node = zstrtoks(b);
  EXPECT_EQ(poolptr, b);
  EXPECT_EQ(tokens_after(temphead()), (std::vector<halfword>{other('a'), tok::space_token, other('1')}));
  EXPECT_EQ(link(last_node), null);
  EXPECT_EQ(info(last_node), other('1'));
  EXPECT_EQ(zstrtoks(poolptr), temphead());  // nothing: the head itself
  EXPECT_EQ(link(temphead()), null);
}

// ---------------------------------------------------------------------------
// Conversions that scan no value.

// The tokens of the inserted level convtoks has just begun.
std::vector<halfword> inserted_tokens() {
  EXPECT_EQ(curinput.state, instate::token_list);
  EXPECT_EQ(curinput.index, tokkind::inserted);
  std::vector<halfword> out;
  for (pointer q = curinput.start; q != null; q = link(q)) out.push_back(info(q));
  return out;
}

TEST_F(TokLists, NumberConversionsGiveOtherCharacters) {
  terminal_line("-12 1984 %");
  curchr = 0;
  convtoks();
  EXPECT_EQ(inserted_tokens(), others("-12"));
  endtokenlist();
  curchr = 1;
  convtoks();
  EXPECT_EQ(inserted_tokens(), others("mcmlxxxiv"));
}

TEST_F(TokLists, NameOfGivesTheEscapedNameOrTheCharacter) {
  define_cs("greet", cmd::call, null);
  terminal_line("\\greet%");
  curchr = 2;
  convtoks();
  const std::vector<halfword> want = {other('\\'), other('g'), other('r'), other('e'), other('e'),
                                      other('t')};
  EXPECT_EQ(inserted_tokens(), want);
  endtokenlist();

  terminal_line("{%");
  curchr = 2;
  convtoks();
  EXPECT_EQ(inserted_tokens(), (std::vector<halfword>{other('{')}));
}

TEST_F(TokLists, MeaningConversionGivesTheMeaningsText) {
  const pointer ab = define_cs("ab", cmd::call, shared_list({endmatch, letter('a')}));
  terminal_line("\\ab%");
  curchr = 3;
  convtoks();
  EXPECT_EQ(inserted_tokens(), others("macro:->a"));
  EXPECT_EQ(eqtype(ab), cmd::call);
}

TEST_F(TokLists, JobNameConversionGivesTheJobName) {
  pool_fixture::append_bytes("my job");
  jobname = makestring();
  curchr = 5;
  convtoks();
  EXPECT_EQ(inserted_tokens(), (std::vector<halfword>{other('m'), other('y'), tok::space_token, other('j'),
                                        other('o'), other('b')}));
  jobname = 0;
}

// ---------------------------------------------------------------------------
// Reads.

// Opens read stream n on a temporary file holding text.
void open_stream(int n, const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  readfile[n] = f;
  readopen[n] = readstate::just_open;
}

TEST_F(TokLists, ReadJoinsLinesUntilBracesBalance) {
  const pointer name = define_cs("line", cmd::call, null);
  open_stream(3, "a{b\nc}d\ne\n");
  const int32_t inopen_before = inopen;
  alignstate = 42;
  zreadtoks(3, name, 0);
  const halfword space = tok::space_token;
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, letter('a'), lbrace, letter('b'),
                                                           space, letter('c'), rbrace, letter('d'),
                                                           space}));
  EXPECT_EQ(curval, defref);
  EXPECT_EQ(alignstate, 42);
  EXPECT_EQ(inopen, inopen_before);
  EXPECT_EQ(readopen[3], readstate::open);
  zreadtoks(3, name, 0);
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, letter('e'), space}));
  // At the end of the file the stream closes; the empty line reads as a
  // paragraph end.
  zreadtoks(3, name, 0);
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, partoken}));
  EXPECT_EQ(readopen[3], readstate::closed);
  EXPECT_EQ(readfile[3], nullptr);
  EXPECT_EQ(history, hist::spotless);
}

TEST_F(TokLists, FileEndingInsideBracesEndsTheReadWithAnError) {
  open_stream(2, "a{b\n");
  zreadtoks(2, null, 0);
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, letter('a'), lbrace, letter('b'),
                                                           tok::space_token, partoken}));
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_EQ(readopen[2], readstate::closed);
  EXPECT_EQ(alignstate, align_balanced);
}

TEST_F(TokLists, UnmatchedRightBraceEndsTheReadLine) {
  open_stream(0, "a}b c\nd\n");
  zreadtoks(0, null, 0);
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, letter('a')}));
  zreadtoks(0, null, 0);
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, letter('d'), tok::space_token}));
}

TEST_F(TokLists, PlainReadTurnsEveryCharacterIntoAToken) {
  if constexpr (!layout::extended) GTEST_SKIP() << "line-wise reading is extended-mode only";
  open_stream(1, "{a \\x\n");
  zreadtoks(1, null, 1);
  EXPECT_EQ(tokens_after(curval), (std::vector<halfword>{endmatch, other('{'), other('a'),
                                                           tok::space_token, other('\\'),
                                                           other('x'), other('\r')}));
}

TEST_F(TokLists, ReadFromTheTerminalIsFatalWithoutInteraction) {
  interaction = mode_interaction::nonstop;
  EXPECT_EXIT(
      {
        logfile = stderr;
        zreadtoks(16, null, 0);
      },
      testing::ExitedWithCode(1), "Fatal error");
}

}  // namespace
