// Command names and tracing displays: every primitive's own name, the
// generated forms and fallbacks of the command names, one table entry of
// each region, meanings and traced commands, the routing of diagnostics,
// and the input context with its split at half_error_line and its
// error_context_lines limit.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/display_fixture.h"
#include "engine/core/expansion/conditionals.h"
#include "engine/core/diagnostics/errors.h"
#include "engine/core/expansion/expand.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/tables/nest.h"
#include "engine/core/tables/primitives.h"
#include "engine/core/tables/save.h"
#include "engine/core/input/scanner.h"
#include "engine/typesetter/fonts/fonts.h"

namespace {

using namespace layout;
using display_fixture::logged;
using display_fixture::printed;
using scanner_fixture::chr_tok;
using scanner_fixture::cs_tok;
using scanner_fixture::shared_list;
using scanner_fixture::token_chain;

// Scaled lengths count 65536 to the point, so pt / 2 prints as 0.5pt and 12 * pt as 12.0pt.
constexpr scaled pt = 65536;

// The displays read and write globals such as selector, mode() and the table of equivalents, so
// each test rebuilds them in SetUp rather than relying on what the test before it left. TearDown
// puts back only the hooks and Ozramode.
class Tracing : public ::testing::Test {
 protected:
  void SetUp() override { display_fixture::fresh_display_state(); }
  void TearDown() override { display_fixture::restore_state(); }
  // Catches the name in the string pool, where no line ends appear. Names that need the
  // transcript's own treatment, such as unprintable characters, go through logged instead.
  static std::string cmdchr(quarterword c, halfword m) {
    return printed([c, m] { zprintcmdchr(c, m); });
  }
};

// ---------------------------------------------------------------------------
// Command names.

TEST_F(Tracing, EveryPrimitiveRowPrintsItsOwnName) {
  // Counts the rows really compared, because the two skips below could otherwise empty the loop
  // and let the test pass without checking anything.
  size_t checked = 0;
  for (size_t k = 0; k < primitive_row_count; ++k) {
    const primitive_row& r = primitive_rows[k];
    if (!extended && r.avail == prim_avail::extended) continue;
    // A font identifier shows the font it selects, not its own name.
    if (r.cmd == cmd::set_font) continue;
    // Without the extended features there is a single shape command and its modifier is 0,
    // whatever modifier the table row carries.
    const halfword mod = !extended && r.cmd == cmd::set_shape ? 0 : r.mod;
    // The expected name is printed through the same pool route as the result, so both sides get
    // the same character treatment and only the escape character has to be added.
    const std::string name = printed([&r] { zprint(r.name); });
    EXPECT_EQ(cmdchr(r.cmd, mod), "\\" + name) << "code " << r.cmd << " modifier " << mod;
    // The reverse lookup must give back the row's own string number. If two compared rows shared a
    // command and modifier but had different names, at least one of them would fail here.
    EXPECT_EQ(primitive_name(r.cmd, mod), r.name);
    ++checked;
  }
  // A lower bound, not the exact row count, so rows may be added without touching this line. It
  // fails when a large part of the table is skipped.
  EXPECT_GT(checked, 380u);
}

// A modifier that no primitive registers must still print some primitive of that command. Which
// one is fixed per command, so a change to the order of the tests inside zprintcmdchr shows up
// here.
TEST_F(Tracing, UnregisteredModifiersFallBackToOneFixedPrimitive) {
  // One row gives a command code, a modifier outside those registered for it, and the text
  // expected. For assign_toks the modifier is the location just below the token parameters, so it
  // is neither a parameter nor a numbered register.
  struct fcase {
    quarterword c;
    halfword m;
    const char* out;
  } cases[] = {
      {cmd::xray, 99, "\\inspect"},
      {cmd::make_box, 99, "\\hblock"},
      {cmd::hgap, 99, "\\hnegspring"},
      {cmd::vgap, 99, "\\vnegspring"},
      {cmd::leader_ship, 0, "\\emitpage"},
      {cmd::vtable, 99, extended ? "\\closeR" : "\\vtable"},
      {cmd::math_comp, 0, "\\mathlineabove"},
      {cmd::last_item, 99, "\\lastbadness"},
      {cmd::set_page_dimen, 99, "\\pagelastdepth"},
      {cmd::prefix, 0, "\\globally"},
      {cmd::shorthand_def, 99, "\\aliastokens"},
      {cmd::def, 99, "\\setglobalevalmacro"},
      {cmd::set_interaction, 99, "\\runinteractive"},
      {cmd::convert, 99, "\\runname"},
      // Codes of two primitives print the one that is not tested for.
      {cmd::stop, 5, "\\endrun"},
      {cmd::start_par, 5, "\\indentpara"},
      {cmd::let, 5, "\\aliasahead"},
      {cmd::car_ret, 5, "\\endrowonce"},
      {cmd::remove_item, 5, "\\removebreakcost"},
      {cmd::fi_or_else, 9, "\\otherwise"},
      {cmd::if_test, 25, "\\testchar"},
      {cmd::assign_toks, toks_par_base - 1, "\\errorhelp"},
      {cmd::def_code, 7, "\\charfence"},
      // Codes of one primitive print it whatever the modifier.
      {cmd::do_nothing, 5, "\\idle"},
      {cmd::par_end, 0, "\\endpara"},
      {cmd::mathgap, 0, "\\mathgap"},
  };
  // The expected text is also the failure message, which tells which row of the table went wrong.
  for (const fcase& c : cases) EXPECT_EQ(cmdchr(c.c, c.m), c.out) << c.out;
}

TEST_F(Tracing, EveryCodeHasANameForAnyModifier) {
  // One negative value and one large one, so that a fallback cannot depend on the sign of the
  // modifier.
  for (const halfword odd : {-3, 77777}) {
    // The range stops at end_template because codes such as dont_expand and data do print the
    // unknown text, as GeneratedCommandNames expects.
    for (quarterword c = 0; c <= cmd::end_template; ++c) {
      // Codes whose unknown values have texts of their own, or print nothing.
      if (c == cmd::extension || c == cmd::math_style || (c >= cmd::assign_int && c <= cmd::assign_mu_glue))
        continue;
      // In extended mode these two codes take the modifier as a table location or a node, so an
      // odd value may print nothing or the unknown text. Modifier 0 of set_shape, for one, prints
      // an empty string.
      if (extended && (c == cmd::set_shape || c == cmd::register_)) continue;
      const std::string out = cmdchr(c, odd);
      EXPECT_FALSE(out.empty()) << "code " << c;
      // Searching for the opening part alone catches each of the unknown texts, whichever noun
      // follows it.
      EXPECT_EQ(out.find("[unknown"), std::string::npos) << "code " << c << ": " << out;
    }
  }
}

// Names that are built rather than looked up: a fixed text followed by the character, a region
// name followed by the register number, or a code in hexadecimal. For a register the region base
// is subtracted first, so count_base + 7 gives \counter7, while 'A', which is 65, gives
// \character"41.
TEST_F(Tracing, GeneratedCommandNames) {
  // Some rows differ by mode. Negated plus int_code prints two names in extended mode; otherwise
  // the sum is just an unregistered modifier and falls back to \testchar. In the same way modifier
  // 7 of top_bot_mark gives the plural of the name for modifier 2, or falls back to \topmarker.
  struct gcase {
    quarterword c;
    halfword m;
    const char* out;
  } cases[] = {
      {cmd::begin_group, '{', "opening brace character {"},
      {cmd::end_group, '}', "closing brace character }"},
      {cmd::math_shift, '$', "formula delimiter character $"},
      {cmd::tab_mark, '&', "column separator character &"},
      {cmd::tab_mark, 256, "\\joincell"},
      {cmd::mac_param, '#', "parameter character #"},
      {cmd::sup_mark, '^', "superscript character ^"},
      {cmd::sub_mark, '_', "subscript character _"},
      {cmd::endv, 0, "end of a table template"},
      {cmd::spacer, ' ', "space character  "},
      {cmd::letter, 'a', "letter a"},
      {cmd::other_char, '!', "other character !"},
      {cmd::mark, 0, "\\marker"},
      {cmd::mark, 3, extended ? "\\markers" : "\\marker"},
      {cmd::ital_corr, 0, "\\/"},
      {cmd::discretionary, 1, "\\-"},
      {cmd::discretionary, 0, "\\breakchoice"},
      {cmd::math_style, 3, "\\styletext"},
      {cmd::extension, 3, "\\drivercode"},
      {cmd::extension, 40, "[unknown extension command]"},
      {cmd::ex_space, 0, "\\ "},
      {cmd::char_given, 'A', "\\character\"41"},
      {cmd::math_given, 0x7161, "\\mathsymbol\"7161"},
      {cmd::toks_register, 0, "\\tokens"},
      {cmd::assign_toks, toks_base + 5, "\\tokens5"},
      {cmd::assign_toks, toks_par_loc(tokpar::every_par), "\\onpara"},
      {cmd::assign_int, count_base + 7, "\\counter7"},
      {cmd::assign_int, int_par_loc(intpar::tracing_online), "\\logtoterminal"},
      {cmd::assign_int, int_par_loc(intpar::subst_low), "\\fallbackmin"},
      {cmd::assign_dimen, dimen_par_loc(dimenpar::hsize), "\\linelength"},
      {cmd::assign_dimen, scaled_base + 2, "\\length2"},
      {cmd::assign_glue, glue_par_loc(gluepar::par_skip), "\\paragap"},
      {cmd::assign_glue, skip_base + 9, "\\glue9"},
      {cmd::assign_mu_glue, mu_skip_base + 1, "\\mathglue1"},
      {cmd::assign_mu_glue, glue_par_loc(gluepar::thin_mu_skip), "\\thinmathgap"},
      {cmd::set_shape, par_shape_loc, "\\lineshape"},
      {cmd::set_shape, 0, extended ? "" : "\\lineshape"},
      {cmd::def_code, cat_code_base, "\\charcategory"},
      {cmd::def_family, math_font_base + script_size, "\\familyscript"},
      {cmd::set_font, 0, "font selection nofont"},
      {cmd::register_, 2, "\\glue"},
      {cmd::register_, 3, "\\mathglue"},
      {cmd::undefined_cs, 0, "undefined"},
      {cmd::if_test, ifcode::dim_code, "\\testlength"},
      {cmd::if_test, ifcode::negated + ifcode::int_code, extended ? "\\negate\\testnumber" : "\\testchar"},
      {cmd::top_bot_mark, 2, "\\lastmarker"},
      {cmd::top_bot_mark, 7, extended ? "\\lastmarkers" : "\\topmarker"},
      {cmd::end_template, 0, "\\outer templateend"},
      {cmd::dont_expand, 0, "[unknown command code]"},
      {cmd::data, 0, "[unknown command code]"},
  };
  for (const gcase& c : cases) EXPECT_EQ(cmdchr(c.c, c.m), c.out) << c.out;
  // Unprintable characters appear in the caret notation on the transcript.
  EXPECT_EQ(logged([] { zprintcmdchr(cmd::other_char, 7); }), "other character ^^G");
}

TEST_F(Tracing, ExtendedModeNamesOfShapesAndSparseRegisters) {
  if (!extended) GTEST_SKIP() << "sorvan has one shape and no sparse registers";
  EXPECT_EQ(cmdchr(cmd::set_shape, penalty_arrays_base + 1), "\\orphancosts");
  // The modifier of a sparse register is a pointer to its node, so the test needs a real leaf in
  // main memory.
  const pointer q = zgetnode(words::sawordleaf);
  setsaindex(q, 16 * 1 + 5);  // a dimension leaf
  // The printed number comes from this field and not from the index set above: the 5 there has no
  // part in the name, and the result is \length300.
  setsanum(q, 300);
  EXPECT_EQ(cmdchr(cmd::register_, q), "\\length300");
  // The same node under toks_register prints \tokens300: here the command decides the kind, and
  // only the number is taken from the node.
  EXPECT_EQ(cmdchr(cmd::toks_register, q), "\\tokens300");
  // A value beyond the end of main memory cannot be a node and must give the unknown text.
  EXPECT_EQ(cmdchr(cmd::register_, memend + 9), "[unknown command code]");
}

// Two sources feed the prefixes. \longargs and \toplevel follow from the command code, whereas
// \guarded depends on a protected_token at the head of the macro's token list. The order in the
// output is fixed: guarded, long, outer.
TEST_F(Tracing, MacroPrefixesInOrder) {
  const pointer plain = shared_list({tok::end_match_token, chr_tok('x', 11)});
  EXPECT_EQ(cmdchr(cmd::call, plain), "macro");
  EXPECT_EQ(cmdchr(cmd::long_call, plain), "\\longargs macro");
  EXPECT_EQ(cmdchr(cmd::outer_call, plain), "\\toplevel macro");
  EXPECT_EQ(cmdchr(cmd::long_outer_call, plain), "\\longargs\\toplevel macro");
  // Only extended mode gives protected_token a meaning here. Otherwise the same list prints as if
  // the token were absent.
  const pointer guarded = shared_list({tok::protected_token, tok::end_match_token});
  EXPECT_EQ(cmdchr(cmd::long_outer_call, guarded),
            extended ? "\\guarded\\longargs\\toplevel macro" : "\\longargs\\toplevel macro");
  EXPECT_EQ(cmdchr(cmd::call, guarded), extended ? "\\guarded macro" : "macro");
}

TEST_F(Tracing, FontSelectionShowsTheSizeOnlyWhenItDiffers) {
  // Both fonts have a design size of 10pt. Font 1 is loaded at 12pt and must show its size; font 2
  // is loaded at 10pt and must not.
  for (internalfont f : {1, 2}) {
    // fontname holds a string number, so any string already in the pool will do as a name; this
    // one reads "idle".
    fontname[f] = static_cast<uint16_t>(txt::prim_idle);
    fontsize[f] = f == 1 ? 12 * pt : 10 * pt;
    fontdsize[f] = 10 * pt;
  }
  EXPECT_EQ(cmdchr(cmd::set_font, 1), "font selection idle at 12.0pt");
  EXPECT_EQ(cmdchr(cmd::set_font, 2), "font selection idle");
}

// Covers a known parameter, one that exists only in extended mode, and numbers on both sides of
// the valid range. Length parameter 28 is the first invalid one, since the region has 28 entries
// numbered from 0.
TEST_F(Tracing, ParameterNames) {
  EXPECT_EQ(printed([] { zprintparam(intpar::tracing_online); }), "\\logtoterminal");
  EXPECT_EQ(printed([] { zprintparam(intpar::subst_high); }), "\\fallbackmax");
  EXPECT_EQ(printed([] { zprintparam(intpar::tracing_assigns); }),
            extended ? "\\logassignments" : "[unknown integer parameter]");
  EXPECT_EQ(printed([] { zprintparam(77); }), "[unknown integer parameter]");
  EXPECT_EQ(printed([] { zprintparam(-1); }), "[unknown integer parameter]");
  EXPECT_EQ(printed([] { zprintlengthparam(dimenpar::pdf_thread_margin); }), "\\pdfbeadpadding");
  EXPECT_EQ(printed([] { zprintlengthparam(28); }), "[unknown length parameter]");
}

// ---------------------------------------------------------------------------
// Table entries.

TEST_F(Tracing, OneEntryOfEachRegion) {
  // The list is the parameter text, the end_match token and then the body. The display writes the
  // match token as #1 and the end_match token as ->, giving #1->x#1.
  const pointer foo = scanner_fixture::define_cs(
      "foo", cmd::call, shared_list({tok::match_token + '#', tok::end_match_token, chr_tok('x', 11),
                                     tok::out_param_token + 1}));
  const pointer bar = scanner_fixture::define_cs("bar", cmd::undefined_cs, null);
  // A new specification is needed because zero glue is shared: changing its width in place would
  // also change \glue3 and \mediummathgap, which are expected to be zero below.
  const pointer g = znewspec(staticmem::zeroglue);
  setspecwidth(g, pt);
  setstretch(g, 2 * pt);
  // An order above normal replaces the unit, so the stretch of 2 * pt prints as 2.0inf and not as
  // 2.0pt.
  setstretchorder(g, glueorders::fil);
  setequiv(glue_par_loc(gluepar::par_skip), g);
  const pointer shape = zgetnode(3);
  // The shape entry prints only this count of lines. The line's indent and width need not be set,
  // because they are not shown.
  setinfo(shape, 1);
  setequiv(par_shape_loc, shape);
  setequiv(toks_par_loc(tokpar::every_par), shared_list({chr_tok('a', 11), chr_tok('b', 11)}));
  setequiv(toks_base + 2, shared_list({chr_tok('t', 11)}));
  setequiv(box_base + 4, null);
  // Font 0 prints as \nofont since the fixture stores that name in the hash entry at font_id_base.
  setequiv(cur_font_loc, 0);
  setequiv(math_font_base + script_size + 3, 0);
  setequiv(cat_code_base + 'a', cmd::letter);
  // A table entry prints this in decimal, 29025, although the same value as a math_given command
  // prints as "7161.
  setequiv(math_code_base + 'a', 0x7161);
  setequiv(subst_code_base + 'b', 0);
  seteqtbint(count_base + 5, 42);
  seteqtbint(del_code_base + '(', -1);
  seteqtbint(dimen_par_loc(dimenpar::hsize), 100 * pt);
  seteqtbint(scaled_base + 1, pt / 2);
  seteqtbint(int_par_loc(intpar::tracing_online), 3);
  // The first two rows lie just outside the table, at 0 and one past eqtbtop, and must print a
  // question mark. Character entries show the code of the character as their index: 'a' is 97 and
  // '(' is 40.
  struct ecase {
    pointer n;
    const char* out;
  } cases[] = {
      {0, "?"},
      {eqtbtop + 1, "?"},
      {foo, "\\foo=macro:#1->x#1"},
      {bar, "\\bar=undefined"},
      {active_base + '~', "~=undefined"},
      {single_base + 'q', "\\q=undefined"},
      {glue_par_loc(gluepar::par_skip), "\\paragap=1.0pt plus 2.0inf"},
      {glue_par_loc(gluepar::med_mu_skip), "\\mediummathgap=0.0mpt"},
      {skip_base + 3, "\\glue3=0.0pt"},
      {mu_skip_base + 4, "\\mathglue4=0.0mpt"},
      {par_shape_loc, "\\lineshape=1"},
      {toks_par_loc(tokpar::every_par), "\\onpara=ab"},
      {toks_par_loc(tokpar::every_job), "\\onrunstart="},
      {toks_base + 2, "\\tokens2=t"},
      {box_base + 4, "\\block4=void"},
      {cur_font_loc, "current font=\\nofont"},
      {math_font_base + script_size + 3, "\\familyscript3=\\nofont"},
      {cat_code_base + 'a', "\\charcategory97=11"},
      {math_code_base + 'a', "\\charmathsymbol97=29025"},
      {subst_code_base + 'b', "\\charfallback98=0"},
      {int_par_loc(intpar::tracing_online), "\\logtoterminal=3"},
      {count_base + 5, "\\counter5=42"},
      {del_code_base + '(', "\\charfence40=-1"},
      {dimen_par_loc(dimenpar::hsize), "\\linelength=100.0pt"},
      {scaled_base + 1, "\\length1=0.5pt"},
  };
  for (const ecase& c : cases) EXPECT_EQ(printed([&c] { zshoweqtb(c.n); }), c.out) << c.out;
  // A box register shows its box with depth 0 and breadth 1.
  setequiv(box_base + 4, newnullbox());
  // Gives the box some content, so that the depth limit has something to hide: the list appears as
  // [] at the end of the line.
  setlistptr(equiv(box_base + 4), znewcharnode(0, 'a'));
  EXPECT_EQ(logged([] { zshoweqtb(box_base + 4); }), "\\block4=\n\\hblock(0.0+0.0)x0.0 []");
}

// Word 0 holds the count and the values follow from word 1. Just the first value is printed, with
// \more. after it when the count exceeds 1, so the second value of the two-entry array is left
// unset.
TEST_F(Tracing, PenaltyArraysShowCountFirstValueAndContinuation) {
  if (!extended) GTEST_SKIP() << "sorvan has no penalty arrays";
  const pointer a = zgetnode(4);
  setpenaltyarrayword(a, 0, 2);
  setpenaltyarrayword(a, 1, 500);
  setequiv(penalty_arrays_base + 1, a);
  EXPECT_EQ(printed([] { zshoweqtb(penalty_arrays_base + 1); }), "\\orphancosts=2 500\\more.");
  setpenaltyarrayword(a, 0, 1);
  EXPECT_EQ(printed([] { zshoweqtb(penalty_arrays_base + 1); }), "\\orphancosts=1 500");
  // A null pointer means no array, which prints as a count of 0 without any value.
  setequiv(penalty_arrays_base + 2, null);
  EXPECT_EQ(printed([] { zshoweqtb(penalty_arrays_base + 2); }), "\\widowcosts=0");
}

// ---------------------------------------------------------------------------
// Diagnostics, meanings, traced commands.

TEST_F(Tracing, DiagnosticsGoToTheTranscriptUnlessTracedOnline) {
  set_int_par(intpar::tracing_online, 0);
  // Both streams start on a fresh line, so ending an empty diagnostic has no open line to finish.
  termoffset = fileoffset = 0;
  selector = sel::term_and_log;
  history = hist::spotless;
  begindiagnostic();
  EXPECT_EQ(selector, sel::log_only);
  EXPECT_EQ(history, hist::warning_issued);
  zenddiagnostic(false);
  EXPECT_EQ(selector, sel::term_and_log);
  // An error already recorded stays.
  history = hist::error_message_issued;
  begindiagnostic();
  EXPECT_EQ(history, hist::error_message_issued);
  zenddiagnostic(false);
  // Online tracing, and selectors other than both, are left alone.
  history = hist::spotless;
  set_int_par(intpar::tracing_online, 1);
  begindiagnostic();
  EXPECT_EQ(selector, sel::term_and_log);
  zenddiagnostic(false);
  set_int_par(intpar::tracing_online, 0);
  selector = sel::term_only;
  begindiagnostic();
  EXPECT_EQ(selector, sel::term_only);
  zenddiagnostic(false);
  // Neither of the last two cases moved output away from the terminal, so no warning was recorded.
  EXPECT_EQ(history, hist::spotless);
  // The last case left the global selector at term_only, so it is set back to log only.
  selector = sel::log_only;
}

TEST_F(Tracing, EndOfADiagnosticEndsTheLineAndMayAddABlankOne) {
  // The first diagnostic ends its line and adds a blank one. The second prints nothing and asks
  // for no blank line, so it leaves no trace. The third ends its own line only, which gives x, an
  // empty line and y.
  EXPECT_EQ(logged([] {
              begindiagnostic();
              zprintchar('x');
              zenddiagnostic(true);
              begindiagnostic();
              zenddiagnostic(false);
              begindiagnostic();
              zprintchar('y');
              zenddiagnostic(false);
            }),
            "x\n\ny\n");
}

TEST_F(Tracing, MeaningsOfMacrosMarksAndPrimitives) {
  curcmd = cmd::long_call;
  // Macros and marks put the text on a new line after the colon. Other commands, such as \idle
  // below, print their name alone.
  curchr = shared_list({tok::match_token + '#', tok::end_match_token, tok::out_param_token + 1});
  EXPECT_EQ(logged([] { printmeaning(); }), "\\longargs macro:\n#1->#1");
  curcmd = cmd::top_bot_mark;
  // The modifier selects the element of curmark whose text is shown, so 0 reads curmark[0].
  curchr = 0;
  curmark[0] = shared_list({chr_tok('m', 11)});
  EXPECT_EQ(logged([] { printmeaning(); }), "\\topmarker:\nm");
  // With no mark the heading and its line end remain, and nothing follows them.
  curmark[0] = null;
  EXPECT_EQ(logged([] { printmeaning(); }), "\\topmarker:\n");
  curcmd = cmd::do_nothing;
  curchr = 256;
  EXPECT_EQ(logged([] { printmeaning(); }), "\\idle");
}

TEST_F(Tracing, TracedCommandAnnouncesTheModeOnce) {
  mode() = listmode::vertical;
  // shownmode remembers the mode last announced. 0 differs from the mode in force, so the first
  // call must announce it, and the second must not.
  shownmode = 0;
  curcmd = cmd::do_nothing;
  curchr = 256;
  EXPECT_EQ(logged([] { showcurcmdchr(); }), "{vertical mode: \\idle}\n");
  EXPECT_EQ(logged([] { showcurcmdchr(); }), "{\\idle}\n");
  // A negative mode is the inner form of the same list, and it counts as a change from the
  // vertical mode shown before.
  mode() = -listmode::horizontal;
  EXPECT_EQ(logged([] { showcurcmdchr(); }), "{inner horizontal mode: \\idle}\n");
  mode() = listmode::vertical;
}

TEST_F(Tracing, TracedConditionalsShowTheirDepthAndLine) {
  if (!extended) GTEST_SKIP() << "sorvan does not trace conditionals";
  mode() = listmode::vertical;
  // The mode counts as already announced, which keeps it out of the expected texts.
  shownmode = listmode::vertical;
  set_int_par(intpar::tracing_ifs, 1);
  // Sets up exactly one open conditional: a node without a successor, condptr pointing to it, and
  // a depth of 1.
  const pointer outer = zgetnode(if_node_size);
  setlink(outer, null);
  condptr = outer;
  conddepth = 1;
  line = 12;
  curcmd = cmd::if_test;
  curchr = ifcode::int_code;
  // A conditional about to begin is not yet on the stack, so it is shown one deeper, 1 + 1 = 2,
  // with the current input line.
  EXPECT_EQ(logged([] { showcurcmdchr(); }), "{\\testnumber: (depth 2), begun on line 12}\n");
  curcmd = cmd::fi_or_else;
  curchr = iflim::fi_code;
  curif = ifcode::dim_code;
  // A line number of 0 stands for an unknown line, and the text about the line is then dropped.
  // The end of a conditional names the test it closes, from curif, at the depth already open.
  ifline = 0;
  EXPECT_EQ(logged([] { showcurcmdchr(); }), "{\\endtest: \\testlength (depth 1)}\n");
  set_int_par(intpar::tracing_ifs, 0);
  EXPECT_EQ(logged([] { showcurcmdchr(); }), "{\\endtest}\n");
  // The node belongs to this test, so no global may keep pointing to it.
  condptr = null;
  conddepth = 0;
  curif = 0;
}

// ---------------------------------------------------------------------------
// The input context.

class Context : public Tracing {
 protected:
  // The widths come after the base set-up, so that nothing there can override them. The expected
  // texts below are computed from these two numbers: 50 columns up to the split and 79 in all.
  void SetUp() override {
    Tracing::SetUp();
    errorline = 79;
    halferrorline = 50;
  }
  // Pushes a token-list level of kind k over list start, at position loc.
  static void push_list(uint8_t k, pointer start, pointer loc, halfword name = 0) {
    // The present level must be saved before the fields of curinput are overwritten, or the level
    // below would be lost from the context.
    pushinput();
    curinput.state = instate::token_list;
    curinput.index = k;
    curinput.start = start;
    curinput.loc = loc;
    curinput.limit = paramptr;
    curinput.name = name;
  }
  static std::string context() {
    return logged([] { showcontext(); });
  }
};

// Neighbouring characters differ, so a text cut one place too early or too late does not compare
// equal. The pattern repeats after 26 characters.
std::string alphabet_line(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += static_cast<char>('a' + k % 26);
  return s;
}

TEST_F(Context, LongLineIsSplitAtHalfErrorLine) {
  const std::string text = alphabet_line(100);
  scanner_fixture::open_file_level(text + "\n");
  curinput.loc = curinput.start + 70;
  const std::string out = context();
  // First line: the location, the ellipsis and what fits up to the split;
  // second line: below the split, cut at error_line.
  const std::string first = "line 1 ..." + text.substr(30, 40);
  // The 30 unread characters would end in column 80, one too many. So 26 are kept and the ellipsis
  // fills the line to 50 + 26 + 3 = 79.
  const std::string second = std::string(50, ' ') + text.substr(70, 26) + "...";
  EXPECT_EQ(out, first + "\n" + second);
  EXPECT_EQ(first.size(), 50u);
  EXPECT_EQ(second.size(), 79u);
  EXPECT_EQ(baseptr, 1);  // the file level, where the walk stopped
}

TEST_F(Context, ShortLineKeepsItsStartAndItsEnd) {
  scanner_fixture::open_file_level("\\foo bar\n");
  curinput.loc = curinput.start + 4;
  EXPECT_EQ(context(), "line 1 \\foo\n" + std::string(11, ' ') + " bar");
  // A line read to its end shows all of it on the first line.
  curinput.loc = curinput.limit + 1;
  EXPECT_EQ(context(), "line 1 \\foo bar\n" + std::string(15, ' '));
}

TEST_F(Context, TokenListLevelsAndTheBottomFile) {
  scanner_fixture::open_file_level("\\foo\n");
  curinput.loc = curinput.limit + 1;
  // Only the name of this entry is used. The body in the display comes from the level's own start
  // pointer, so the definition can stay null.
  const pointer foo = scanner_fixture::define_cs("foo", cmd::call, null);
  const pointer body = shared_list({tok::match_token + '#', tok::end_match_token, chr_tok('a', 11),
                                    tok::out_param_token + 1});
  // A shared list begins with its reference count node, so three links pass the match and
  // end_match tokens and arrive at 'a', the first token still to be read.
  push_list(tokkind::macro, body, link(link(link(body))), foo);
  // A null loc means that the list is read to its end. Such an argument is still shown, with an
  // empty second line, unlike the backed_up list pushed next.
  push_list(tokkind::parameter, token_chain({chr_tok('p', 11), chr_tok('q', 11)}), null);
  push_list(tokkind::backed_up, token_chain({chr_tok('r', 11)}), null);  // read completely: left out
  const pointer ins = token_chain({chr_tok('x', 11), chr_tok('y', 11)});
  // A plain chain has no reference count node, so a single link already leads to its second token.
  push_list(tokkind::inserted, ins, link(ins));
  // Large enough for both middle levels to be shown.
  set_int_par(intpar::error_context_lines, 5);
  EXPECT_EQ(context(),
            "<inserted> x\n"
            "            y\n"
            "<argument> pq\n" +
                std::string(13, ' ') +
                "\n"
                "\\foo #1->\n"
                "         a#1\n"
                "line 1 \\foo\n" +
                std::string(11, ' '));
  EXPECT_EQ(baseptr, 1);
  EXPECT_EQ(curinput.index, tokkind::inserted);  // the top level is back
}

TEST_F(Context, ErrorContextLinesLimitsTheMiddleLevels) {
  scanner_fixture::open_file_level("\\foo\n");
  curinput.loc = curinput.limit + 1;
  // Pushed first, so this argument lies deeper than the next one. The context runs from the newest
  // level down, and a limit reaches p last.
  push_list(tokkind::parameter, token_chain({chr_tok('p', 11)}), null);
  push_list(tokkind::parameter, token_chain({chr_tok('q', 11)}), null);
  push_list(tokkind::inserted, token_chain({chr_tok('x', 11)}), null);
  const std::string top = "<inserted> x\n" + std::string(12, ' ');
  const std::string bottom = "line 1 \\foo\n" + std::string(11, ' ');
  set_int_par(intpar::error_context_lines, 0);
  // The limit counts only the levels between the top and the bottom file. With 0, one line of dots
  // stands for both arguments.
  EXPECT_EQ(context(), top + "\n..." + "\n" + bottom);
  set_int_par(intpar::error_context_lines, -1);
  // A negative limit also drops the dots.
  EXPECT_EQ(context(), top + "\n" + bottom);
  set_int_par(intpar::error_context_lines, 1);
  // With 1 the nearer argument, q, is shown in full and the dots stand for p.
  EXPECT_EQ(context(), top + "\n<argument> q\n" + std::string(12, ' ') + "\n..." + "\n" + bottom);
}

TEST_F(Context, TerminalReadStreamsAndTypedText) {
  // A read stream above the terminal: both are shown, the terminal is the bottom.
  scanner_fixture::terminal_line("typed");
  curinput.loc = curinput.start + 2;
  // Opens a new level over the terminal line, which is why the location in that line had to be set
  // beforehand.
  beginfilereading();
  curinput.name = inname::read_stream0 + 3;
  scanner_fixture::place_line("read");
  curinput.loc = curinput.start + 1;
  set_int_par(intpar::error_context_lines, 5);
  // The stream number is the distance of the name from read_stream0. Both lines are split where
  // reading stopped, at columns 14 and 13.
  EXPECT_EQ(context(), "<readfrom 3> r\n" + std::string(14, ' ') + "ead\n<terminal> ty\n" + std::string(13, ' ') + "ped");
  curinput.name = inname::terminal_read;
  EXPECT_EQ(context().substr(0, 14), "<readfrom *> r");
  curinput.name = inname::terminal;  // text typed in at an error prompt
  // The terminal's name on a level that has another below it reads <typed in>; only the bottom
  // level is labelled <terminal>. The comparison stops after the label and the first character.
  EXPECT_EQ(context().substr(0, 12), "<typed in> r");
}

TEST_F(Context, PseudoFileLevelsShowTheLineOfTheFileBelow) {
  if (!extended) GTEST_SKIP() << "sorvan has no pseudo files";
  scanner_fixture::open_file_level("\\foo\n");  // file level 1, at its line 1
  curinput.loc = curinput.limit + 1;
  // Has to be set before beginfilereading, which saves the value for the file level below.
  line = 7;  // read on to line 7 before the pseudo file began
  beginfilereading();  // level 2 saves line 7
  curinput.name = inname::pseudo;
  scanner_fixture::place_line("ps");
  curinput.loc = curinput.limit + 1;
  line = 2;  // the pseudo file's own line
  set_int_par(intpar::error_context_lines, 5);
  EXPECT_EQ(context(), "line 2 ps\n" + std::string(9, ' ') + "\nline 7 \\foo\n" + std::string(11, ' '));
}
}  // namespace
