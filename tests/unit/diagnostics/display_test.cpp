// Displays of boxes, nodes and token lists: token lists with parameter
// markers, cut-offs and control sequences; the full display of hand-built
// lists of every node kind at different depth and breadth limits; the short
// display; and damaged lists, which end with a marker instead of a crash.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/display_fixture.h"
#include "engine/core/input/inputstack.h"

namespace {

using namespace layout;
using display_fixture::logged;
using display_fixture::printed;
using scanner_fixture::chr_tok;
using scanner_fixture::cs_tok;
using scanner_fixture::shared_list;
using scanner_fixture::token_chain;

// Builds nodes by hand, prints them and compares the exact text. Both limits start at 100, far
// above the size of the lists used, so a display is cut only where a test lowers a limit or
// damages a list.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    display_fixture::fresh_display_state();
    set_int_par(intpar::show_box_breadth, 100);
    set_int_par(intpar::show_box_depth, 100);
  }
  void TearDown() override { display_fixture::restore_state(); }

  // A list of the given nodes in order; returns the first.
  static pointer chain(std::initializer_list<pointer> nodes) {
    // Links each node to the next one and leaves the link of the last as its maker set it. A node
    // may be given once only: listing it twice would close the chain into a loop. No nodes give
    // null.
    pointer head = null, tail = null;
    for (pointer p : nodes) {
      if (head == null)
        head = p;
      else
        setlink(tail, p);
      tail = p;
    }
    return head;
  }
  // All three box kinds used here start as a null box and then get their type, so fields not
  // passed in, such as the shift and the glue setting, keep the null box's values until a test
  // changes them.
  static pointer box(quarterword t, scaled w, scaled h, scaled d, pointer list) {
    const pointer b = newnullbox();
    settype(b, t);
    setwidth(b, w);
    setheight(b, h);
    setdepth(b, d);
    setlistptr(b, list);
    return b;
  }
  // Starts from a new specification modelled on zero glue and overwrites its fields. Each amount
  // is followed by its order of infinity, stretch before shrink.
  static pointer spec(scaled w, scaled st, quarterword sto, scaled sh, quarterword sho) {
    const pointer g = znewspec(staticmem::zeroglue);
    setspecwidth(g, w);
    setstretch(g, st);
    setstretchorder(g, sto);
    setshrink(g, sh);
    setshrinkorder(g, sho);
    return g;
  }
  // Takes the character first and the font second, the reverse of znewcharnode, so that the font
  // can default to 0.
  static pointer ch(int c, int f = 0) { return znewcharnode(f, c); }
  // A whatsit of the given kind; the kinds with a box get height 1pt,
  // depth 0 and a running width.
  static pointer whatsit(quarterword kind) {
    const pointer w = zgetnode(whatsitsize(kind));
    settype(w, nodetype::whatsit);
    setsubtype(w, kind);
    // The node size tells which kinds have box dimensions. Writing them into a shorter node would
    // run over its end into whatever memory follows.
    if (whatsitsize(kind) > off::pdfdepth) {
      setpdfwidth(w, nullflag);
      setpdfheight(w, 65536);
      setpdfdepth(w, 0);
    }
    return w;
  }
  // The captured text includes the line breaks around the display, which is why the expected
  // strings begin and end with one.
  static std::string show(pointer p) {
    return logged([p] { zshowbox(p); });
  }
};

// One point in scaled units, so 10 * pt prints as 10.0.
constexpr scaled pt = 65536;

// ---------------------------------------------------------------------------
// Token lists.

TEST_F(Display, MacroTextShowsParameterMarkersAndArrow) {
  // #1#2->a#1##b\idle
  const pointer idle = scanner_fixture::define_cs("idle", cmd::do_nothing, 256);
  // Markers carry a character but no number; the display counts them to print #1 and #2. The
  // end-match token becomes the arrow, a parameter character in the body is doubled to ##, and a
  // control word is followed by a space.
  const pointer p = token_chain({tok::match_token + '#', tok::match_token + '#', tok::end_match_token,
                                 chr_tok('a', cmd::letter), tok::out_param_token + 1,
                                 chr_tok('#', cmd::mac_param), chr_tok('b', cmd::letter), cs_tok(idle)});
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), "#1#2->a#1##b\\idle ");
}

TEST_F(Display, ParameterMarkerFollowsTheMatchCharacter) {
  // A reference stores just its number. The character in front of it is taken from the last marker
  // shown, so !1 appears in the body as well.
  const pointer p = token_chain({tok::match_token + '!', tok::end_match_token, tok::out_param_token + 1});
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), "!1->!1");
}

TEST_F(Display, BadParameterNumbersEndTheDisplay) {
  // A reference to argument 10 prints "!" and stops.
  const pointer p = token_chain({tok::out_param_token + 10, chr_tok('a', cmd::letter)});
  // The letter after the bad reference is missing from the output, which shows that the display
  // stopped there. With no marker in the list, the reference character is #.
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), "#!");
  // Ten parameter markers: the tenth prints its character and ':' and stops.
  pointer q = token_chain({chr_tok('z', cmd::letter)});
  // Each marker is put in front of the list, so z ends up last and its absence shows the stop. The
  // tenth number prints as a colon because that character follows 9 in the character set.
  for (int k = 0; k < 10; ++k) {
    const pointer m = getavail();
    setinfo(m, tok::match_token + '#');
    setlink(m, q);
    q = m;
  }
  EXPECT_EQ(printed([q] { zshowtokenlist(q, null, 1000); }), "#1#2#3#4#5#6#7#8#9#:");
}

// The limit counts printed characters. With 2 the list still has tokens left and gets the
// continuation word; with 4 it ends exactly at the limit, so nothing is added.
TEST_F(Display, LimitCutsTheListWithTheContinuationWord) {
  const pointer p = token_chain({chr_tok('a', 11), chr_tok('b', 11), chr_tok('c', 11), chr_tok('d', 11)});
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 2); }), "ab\\more.");
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 4); }), "abcd");
}

TEST_F(Display, ControlSequencesWithAndWithoutEscapeCharacter) {
  const pointer idle = scanner_fixture::define_cs("idle", cmd::do_nothing, 256);
  const pointer p = token_chain({cs_tok(idle), cs_tok(single_base + 'x'), cs_tok(single_base + '!'),
                                 cs_tok(active_base + '~'), cs_tok(null_cs)});
  // A space follows names made of letters, even the single letter x, but not the single
  // non-letter. The active character has no escape character, and the null control sequence prints
  // as a pair of words.
  const std::string with = "\\idle \\x \\!~\\byname\\endname";
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), with);
  // A negative code stands for no escape character: the names lose their prefix but keep the
  // spaces after them.
  set_int_par(intpar::escape_char, -1);
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), "idle x !~bynameendname");
  set_int_par(intpar::escape_char, '@');
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), "@idle @x @!~@byname@endname");
}

TEST_F(Display, BadTokensAndDamagedLinks) {
  // The first token is negative and the second has command code 9, which has no character display.
  // Each prints a marker and the list goes on, so the b still appears; compare the damaged link
  // below, which ends the display.
  const pointer p = token_chain({-5, 256 * 9 + 'a', chr_tok('b', 11)});
  EXPECT_EQ(printed([p] { zshowtokenlist(p, null, 1000); }), "\\badtoken.\\badtoken.b");
  // A link into the variable-size region is not followed.
  const pointer q = token_chain({chr_tok('a', 11)});
  setlink(q, staticmem::first_free);
  EXPECT_EQ(printed([q] { zshowtokenlist(q, null, 1000); }), "a\\damaged.");
  // A loop of tokens that print nothing still ends.
  const pointer r = token_chain({tok::end_match_token + 1});
  // Since nothing is printed, the character limit of 1000 would never be reached here. The display
  // needs a stop that does not depend on output.
  setlink(r, r);
  EXPECT_EQ(printed([r] { zshowtokenlist(r, null, 1000); }), "\\damaged.");
}

// The second argument names the node where the split falls. On reaching it the display records in
// firstcount how many characters came before, and in trickcount how far the text is to be kept.
// The printed text itself is ignored here.
TEST_F(Display, MarkedNodeRecordsTheContextSplit) {
  errorline = 79;
  halferrorline = 50;
  const pointer p = token_chain({chr_tok('a', 11), chr_tok('b', 11), chr_tok('c', 11)});
  printed([p] { zshowtokenlist(p, link(p), 1000); });
  EXPECT_EQ(firstcount, 1);
  EXPECT_EQ(trickcount, 79);  // 1 + 1 + 79 - 50 = 31, at least error_line
  // Far enough past half_error_line, the second line may run to its full width.
  halferrorline = 1;
  // The node for c is reached after two characters, and the computed 81 is above the line length
  // of 79, so it is used unchanged.
  printed([p] { zshowtokenlist(p, link(link(p)), 1000); });
  EXPECT_EQ(firstcount, 2);
  EXPECT_EQ(trickcount, 81);  // 2 + 1 + 79 - 1
}

TEST_F(Display, TokenShowAndMarkSkipTheCountNode) {
  // The first node of a shared list holds the reference count. Both printers must step over it, or
  // the count would be shown as a token. The mark printer also adds the outer braces.
  const pointer p = shared_list({chr_tok('x', 11), chr_tok('{', 1), chr_tok('}', 2)});
  EXPECT_EQ(printed([p] { ztokenshow(p); }), "x{}");
  EXPECT_EQ(printed([] { ztokenshow(null); }), "");
  EXPECT_EQ(printed([p] { zprintmark(p); }), "{x{}}");
  // This address lies in the variable-size region, where no token list can start, so it is
  // reported and not followed.
  EXPECT_EQ(printed([] { zprintmark(staticmem::first_free); }), "{\\damaged.}");
}

// The scanner status selects both the heading and the list. Defining and absorbing show the list
// at defref, matching shows the one behind temphead, and skipping prints nothing at all.
TEST_F(Display, RunawayNamesTheTextBeingScanned) {
  defref = shared_list({chr_tok('a', 11), tok::out_param_token + 1});
  scannerstatus = scanstatus::defining;
  EXPECT_EQ(logged([] { runaway(); }), "Unfinished definition?\na#1");
  scannerstatus = scanstatus::absorbing;
  EXPECT_EQ(logged([] { runaway(); }), "Unfinished text?\na#1");
  setlink(temphead(), token_chain({chr_tok('q', 11)}));
  scannerstatus = scanstatus::matching;
  EXPECT_EQ(logged([] { runaway(); }), "Unfinished argument?\nq");
  scannerstatus = scanstatus::skipping;
  EXPECT_EQ(logged([] { runaway(); }), "");
  scannerstatus = scanstatus::normal;
}

// ---------------------------------------------------------------------------
// The full display.

TEST_F(Display, BoxWithTheCommonNodes) {
  // An explicit kern prints a space before its width; a kern left with the subtype znewkern gives
  // it prints none, as in the looping list further down.
  const pointer k = znewkern(2 * pt);
  setsubtype(k, kernsub::explicit_);
  const pointer inner = box(nodetype::vlist, 0, 0, 0, null);
  setshiftamount(inner, -3 * pt);
  const pointer b = box(nodetype::hlist, 30 * pt, 10 * pt, 2 * pt,
                        chain({ch('a'), znewglue(spec(3 * pt, pt, glueorders::fil, 0, 0)), k, znewpenalty(100),
                               newrule(), znewmath(pt, mathsub::before), znewmath(0, mathsub::after), inner}));
  // Each nesting level adds one dot. Parts that are zero are left out: the glue shows no shrink
  // and the closing formula node no padding. A new rule has running dimensions, shown as stars.
  EXPECT_EQ(show(b),
            "\n\\hblock(10.0+2.0)x30.0"
            "\n.\\nofont a"
            "\n.\\gap 3.0 plus 1.0inf"
            "\n.\\fixedgap 2.0"
            "\n.\\breakcost 100"
            "\n.\\stroke(*+*)x*"
            "\n.\\formulastart, padding 1.0"
            "\n.\\formulaend"
            "\n.\\vblock(0.0+0.0)x0.0, shifted by -3.0\n");
}

// The seven nodes exceed both limits tried, so each display ends with the marker for the rest of
// the list.
TEST_F(Display, BreadthLimitAndItsDefault) {
  const pointer b = box(nodetype::hlist, 0, 0, 0,
                        chain({ch('a'), ch('b'), ch('c'), ch('d'), ch('e'), ch('f'), ch('g')}));
  set_int_par(intpar::show_box_breadth, 2);
  EXPECT_EQ(show(b), "\n\\hblock(0.0+0.0)x0.0\n.\\nofont a\n.\\nofont b\n.[more]\n");
  set_int_par(intpar::show_box_breadth, 0);  // not positive: five
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0\n.\\nofont a\n.\\nofont b\n.\\nofont c\n.\\nofont d\n.\\nofont e"
            "\n.[more]\n");
}

TEST_F(Display, DepthLimitCutsNestedBoxes) {
  const pointer b = box(nodetype::vlist, 0, 0, 0, box(nodetype::hlist, 0, 0, 0, ch('x')));
  // The limit is the deepest level whose contents are still shown. At 1 the outer box opens its
  // list but the inner one shows just its own line and an empty pair of brackets; at 0 this
  // happens to the outer box.
  set_int_par(intpar::show_box_depth, 1);
  EXPECT_EQ(show(b), "\n\\vblock(0.0+0.0)x0.0\n.\\hblock(0.0+0.0)x0.0 []\n");
  set_int_par(intpar::show_box_depth, 0);
  EXPECT_EQ(show(b), "\n\\vblock(0.0+0.0)x0.0 []\n");
  // An empty list at the cut-off level shows nothing.
  const pointer e = box(nodetype::vlist, 0, 0, 0, box(nodetype::hlist, 0, 0, 0, null));
  set_int_par(intpar::show_box_depth, 1);
  EXPECT_EQ(show(e), "\n\\vblock(0.0+0.0)x0.0\n.\\hblock(0.0+0.0)x0.0\n");
}

// Ratios are clamped for display at 20000 in either direction, so 30000 prints with a greater-than
// sign and -30000 with a less-than sign. Shrinking puts a minus in front, and the glue order
// supplies the unit.
TEST_F(Display, GlueSetRatiosAndOverflow) {
  const pointer b = box(nodetype::hlist, 0, 0, 0, null);
  setgluesign(b, gluesigns::stretching);
  setglueorder(b, glueorders::fil);
  setglueset(b, 30000.0);
  EXPECT_EQ(show(b), "\n\\hblock(0.0+0.0)x0.0, gap ratio >20000.0inf\n");
  setglueset(b, -30000.0);
  EXPECT_EQ(show(b), "\n\\hblock(0.0+0.0)x0.0, gap ratio < -20000.0inf\n");
  setgluesign(b, gluesigns::shrinking);
  setglueorder(b, glueorders::normal);
  setglueset(b, 0.5);
  EXPECT_EQ(show(b), "\n\\hblock(0.0+0.0)x0.0, gap ratio - 0.5\n");
  // The ratio of 0.5 is still stored; resetting the sign alone is enough to hide it.
  setgluesign(b, gluesigns::normal);  // a ratio without a sign is not shown
  EXPECT_EQ(show(b), "\n\\hblock(0.0+0.0)x0.0\n");
}

TEST_F(Display, UnsetNodeWithSpansAndTotals) {
  const pointer u = box(nodetype::unset, pt, 0, 0, null);
  // The field holds the number of extra columns, so 2 prints as 3 columns.
  setspancount(u, 2);
  setgluestretch(u, pt);
  // Higher orders of infinity add one l each: fil prints inf, fill prints infl and filll prints
  // infll. A finite total prints as a bare number here.
  setunsetstretchorder(u, glueorders::fill);
  setglueshrink(u, 2 * pt);
  setunsetshrinkorder(u, glueorders::normal);
  EXPECT_EQ(show(u), "\n\\unsetblock(0.0+0.0)x1.0 (spans 3 columns), stretch 1.0infl, shrink 2.0\n");
}

TEST_F(Display, GlueKindsKernsAndLeaders) {
  const pointer par = znewglue(spec(pt, 0, 0, 0, 0));
  // A glue parameter is stored as its number plus one, because subtype 0 means glue that comes
  // from no parameter.
  setsubtype(par, gluepar::par_skip + 1);
  const pointer cond = znewglue(staticmem::zeroglue);
  setsubtype(cond, gluesub::conditional_math);
  // The math unit applies to the finite parts, the width and the stretch. The shrink is infinite,
  // so it shows its order instead of mpt.
  const pointer mu = znewglue(spec(pt, 2 * pt, 0, pt, glueorders::filll));
  setsubtype(mu, gluesub::math_units);
  const pointer lead = znewglue(spec(0, pt, glueorders::fil, 0, 0));
  setsubtype(lead, gluesub::centred_leaders);
  // The leader box or rule hangs from the glue node and is displayed one level deeper, hence the
  // two dots before the stroke.
  setleaderptr(lead, newrule());
  const pointer mk = znewkern(3 * pt);
  setsubtype(mk, kernsub::math_units);
  const pointer ak = znewkern(pt);
  setsubtype(ak, kernsub::accent);
  const pointer bad = znewglue(staticmem::zeroglue);
  // This address is outside the region that holds specifications, so the glue prints a star and
  // its fields are not read.
  setglueptr(bad, himemmin);  // not a specification
  const pointer b = box(nodetype::vlist, 0, 0, 0, chain({par, cond, mu, lead, mk, ak, bad}));
  EXPECT_EQ(show(b),
            "\n\\vblock(0.0+0.0)x0.0"
            "\n.\\gap(\\paragap) 1.0"
            "\n.\\gap(\\dropinscript)"
            "\n.\\gap(\\mathgap) 1.0mpt plus 2.0mpt minus 1.0infll"
            "\n.\\ctile 0.0 plus 1.0inf"
            "\n..\\stroke(*+*)x*"
            "\n.\\mathfixedgap3.0mpt"
            "\n.\\fixedgap 1.0 (accent)"
            "\n.\\gap *\n");
}

TEST_F(Display, InsertionMarkAdjustLigatureDiscretionary) {
  // An insertion uses the general height and depth fields for its own purposes: the height prints
  // as the natural height, and the depth is the second value inside the split parentheses, after
  // the top glue.
  const pointer ins = zgetnode(words::ins);
  settype(ins, nodetype::ins);
  setsubtype(ins, 100);
  setheight(ins, 5 * pt);
  setdepth(ins, 2 * pt);
  setfloatcost(ins, 10);
  setsplittopptr(ins, spec(0, pt, glueorders::fil, 0, 0));
  setinsptr(ins, ch('i'));
  const pointer mk = zgetnode(words::mark);
  settype(mk, nodetype::mark);
  setmarkclass(mk, 0);
  setmarkptr(mk, shared_list({chr_tok('m', 11)}));
  const pointer adj = zgetnode(words::adjust);
  settype(adj, nodetype::adjust);
  setsubtype(adj, 1);
  setadjustptr(adj, newrule());
  // The ligature prints its own character in front and the characters it replaced in parentheses.
  // Subtype 3 combines both boundary flags, and each one adds a bar on its side of fi.
  const pointer lig = znewligature(0, 'F', chain({ch('f'), ch('i')}));
  setsubtype(lig, 3);  // both boundaries
  const pointer disc = newdisc();
  // The text before the break is shown one level deeper with a dot, the text after it with a bar.
  // The replaced node z stays in the main list and appears there as an ordinary node.
  setreplacecount(disc, 1);
  setprebreak(disc, ch('-'));
  setpostbreak(disc, ch('p'));
  const pointer b = box(nodetype::hlist, 0, 0, 0, chain({ins, mk, adj, lig, disc, ch('z')}));
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0"
            "\n.\\insertion100, natural height 5.0; split (0.0 plus 1.0inf,2.0); float cost 10"
            "\n..\\nofont i"
            "\n.\\marker{m}"
            "\n.\\vattach before"
            "\n..\\stroke(*+*)x*"
            "\n.\\nofont F (ligature |fi|)"
            "\n.\\breakchoice replacing 1"
            "\n..\\nofont -"
            "\n.|\\nofont p"
            "\n.\\nofont z\n");
}

TEST_F(Display, MarkClassesAndDirectionNodesOfTheExtendedMode) {
  if (!extended) GTEST_SKIP() << "sorvan has neither mark classes nor directions";
  const pointer mk = zgetnode(words::mark);
  settype(mk, nodetype::mark);
  // A class other than 0 changes the name and is printed as a number; class 0, in the previous
  // test, gives the plain marker.
  setmarkclass(mk, 5);
  setmarkptr(mk, shared_list({chr_tok('m', 11)}));
  const pointer d = box(nodetype::hlist, 0, 0, 0, null);
  // On a finished horizontal box, subtype 2 is what adds the word display after the dimensions.
  setsubtype(d, 2);
  Ozramode = 1;
  // The bare numbers are subtypes of math nodes that mark the start or end of a text direction. In
  // the order given they print as openL, closeL, openR, closeR and openM.
  const pointer b = box(nodetype::hlist, 0, 0, 0,
                        chain({mk, znewmath(0, 6), znewmath(0, 7), znewmath(0, 10), znewmath(0, 11),
                               znewmath(0, 2), d}));
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0"
            "\n.\\markers5{m}"
            "\n.\\openL\n.\\closeL\n.\\openR\n.\\closeR\n.\\openM"
            "\n.\\hblock(0.0+0.0)x0.0, display\n");
}

TEST_F(Display, WhatsitsOfStreamsLanguagesAndLiterals) {
  const pointer op = whatsit(whatsitkind::open);
  // Stream numbers print in three ways: 3 appears as a number, 16 as a star and 20 as a minus.
  setwhatstream(op, 3);
  setopenname(op, txt::prim_idle);
  setopenarea(op, empty_string);
  setopenext(op, txt::kw_pt);
  const pointer wr = whatsit(whatsitkind::write);
  setwhatstream(wr, 16);
  setwritetokens(wr, shared_list({chr_tok('w', 11)}));
  const pointer cl = whatsit(whatsitkind::close);
  setwhatstream(cl, 20);
  const pointer sp = whatsit(whatsitkind::special);
  setwritetokens(sp, shared_list({chr_tok('s', 11)}));
  const pointer la = whatsit(whatsitkind::language);
  setwhatlang(la, 3);
  setwhatlhm(la, 2);
  setwhatrhm(la, 4);
  const pointer li = whatsit(whatsitkind::literal);
  setliteralmode(li, 1);
  setliteraldata(li, shared_list({chr_tok('q', 11)}));
  const pointer un = whatsit(whatsitkind::literal);
  // The node is made as a literal, so it has a valid size, and is then given a subtype the display
  // does not know. It must print a marker and not be read as any kind.
  setsubtype(un, 5);  // no whatsit of this kind exists
  const pointer b = box(nodetype::vlist, 0, 0, 0, chain({op, wr, cl, sp, la, li, un}));
  EXPECT_EQ(show(b),
            "\n\\vblock(0.0+0.0)x0.0"
            "\n.\\openwrite3=idlept"
            "\n.\\writeline*{w}"
            "\n.\\closewrite-"
            "\n.\\drivercode{s}"
            "\n.\\switchlanguage3 (hyphen minimum 2,4)"
            "\n.\\pdfcode raw{q}"
            "\n.[unknown extension node]\n");
}

TEST_F(Display, WhatsitsOfThePdfOutput) {
  const pointer an = whatsit(whatsitkind::annot);
  setannottokens(an, shared_list({chr_tok('a', 11)}));
  // An action is a node of its own that the link points to. The link prints its dimensions and
  // attributes first, then the action's description on the same line.
  const pointer act = zgetnode(words::action);
  setactiontype(act, actionkind::go_to);
  // The named flag decides how the identifier field is read: 1 means it points to a token list, 0
  // means it is a plain number. Setting one without the other would make the display treat a
  // number as an address.
  setactionnamed(act, 1);
  setactionid(act, shared_list({chr_tok('n', 11)}));
  // With no file the part of the action that names one is left out; the page action below has a
  // file and shows it.
  setactionfile(act, null);
  const pointer ln = whatsit(whatsitkind::startlink);
  setlinkattr(ln, shared_list({chr_tok('e', 11)}));
  setlinkaction(ln, act);
  const pointer pg = zgetnode(words::action);
  setactiontype(pg, actionkind::page);
  setactionid(pg, 4);
  setactionfile(pg, shared_list({chr_tok('f', 11)}));
  setactiontokens(pg, shared_list({chr_tok('v', 11)}));
  const pointer ln2 = whatsit(whatsitkind::startlink);
  setlinkattr(ln2, null);
  setlinkaction(ln2, pg);
  const pointer de = whatsit(whatsitkind::dest);
  setdestnamed(de, 0);
  setdestid(de, 7);
  setdestview(de, 0);
  // The zoom is printed for this view, the position with magnification.
  setdestzoom(de, 2000);
  const pointer dr = whatsit(whatsitkind::dest);
  setdestnamed(dr, 1);
  setdestid(dr, shared_list({chr_tok('d', 11)}));
  // View 7 is the rectangle, which is why this destination prints box dimensions and the numbered
  // one before it does not.
  setdestview(dr, 7);
  const pointer th = whatsit(whatsitkind::thread);
  setthreadattr(th, null);
  setthreadnamed(th, 0);
  setthreadid(th, 2);
  const pointer sx = whatsit(whatsitkind::snapy);
  setsnapglueptr(sx, spec(pt, pt, 0, 0, 0));
  const pointer b = box(nodetype::vlist, 0, 0, 0,
                        chain({an, ln, ln2, whatsit(whatsitkind::endlink), de, dr, th, sx,
                               whatsit(whatsitkind::savepos)}));
  EXPECT_EQ(show(b),
            "\n\\vblock(0.0+0.0)x0.0"
            "\n.\\pdfannotate(1.0+0.0)x*{a}"
            "\n.\\pdfopenlink(1.0+0.0)x* entries{e} action jump named{n}"
            "\n.\\pdfopenlink(1.0+0.0)x* action infile{f} pagenumber 4{v}"
            "\n.\\pdfcloselink"
            "\n.\\pdfanchor numbered 7 here magnify 2000"
            "\n.\\pdfanchor named{d} fitrect(1.0+0.0)x*"
            "\n.\\pdfbead(1.0+0.0)x* numbered 2"
            "\n.\\pdfgridy 1.0 plus 1.0"
            "\n.\\pdfrecordxy\n");
}

// Object references are shown from the PDF object records, which the PDF
// writer keeps; until it exists the display stops, naming them.
TEST_F(Display, ObjectReferencesAskTheObjectRecords) {
  struct ref_case {
    quarterword kind;
    int32_t words;
    const char* missing;
  };
  // The rows pair each reference kind with its node size and the records it asks for. The
  // remaining fields are left unset, as the display is expected to stop at the records.
  for (const ref_case c : {ref_case{whatsitkind::refobj, 2, "the raw object record"},
                           ref_case{whatsitkind::refxform, words::refxform, "the form and image records"},
                           ref_case{whatsitkind::refximage, words::refximage, "the form and image records"}}) {
    const pointer r = zgetnode(c.words);
    settype(r, nodetype::whatsit);
    setsubtype(r, c.kind);
    const pointer b = box(nodetype::vlist, 0, 0, 0, r);
    // The statement runs in a child process, so its exit does not end the test program and the
    // redirected log does not reach later tests. The message is matched against the child's
    // standard error.
    EXPECT_EXIT(
        {
          logfile = stderr;
          show(b);
        },
        ::testing::ExitedWithCode(1), std::string("not yet built: ") + c.missing);
  }
}

TEST_F(Display, NoadsFieldsChoicesAndStyles) {
  const pointer ord = zgetnode(words::noad);
  settype(ord, nodetype::ordinary);
  setsubtype(ord, opsub::limits);
  setmathtype(nucleus(ord), mathfieldkind::mathchar);
  setfam(nucleus(ord), 1);
  setsubtype(nucleus(ord), 'x');
  // A sublist field with nothing in it is still a field in use, so it prints as an empty pair of
  // braces. The subscript is marked empty and prints nothing.
  setmathtype(supscr(ord), mathfieldkind::submlist);
  setinfo(supscr(ord), null);
  setmathtype(subscr(ord), mathfieldkind::empty);
  const pointer fr = zgetnode(words::fraction);
  settype(fr, nodetype::fraction);
  // The default thickness is a special code, shown as a word and not as a dimension.
  setthickness(fr, defaultcode);
  zmem[leftdelimiter(fr)].setint(0);
  zmem[rightdelimiter(fr)].setint(0);
  // The four parts join into one hexadecimal number, with one digit for each family and two for
  // each character: 1, 02, 3 and 04 give 102304. The right delimiter stays all zero and is left
  // out.
  setsmallfam(leftdelimiter(fr), 1);
  setsmallchar(leftdelimiter(fr), 2);
  setlargefam(leftdelimiter(fr), 3);
  setlargechar(leftdelimiter(fr), 4);
  setmathtype(numerator(fr), mathfieldkind::subbox);
  setinfo(numerator(fr), newrule());
  // The numerator above is shown with a backslash as its level mark; the empty denominator adds no
  // line.
  setmathtype(denominator(fr), mathfieldkind::empty);
  const pointer st = zgetnode(words::style);
  settype(st, nodetype::style);
  // The cramped variant is not told apart in the display: script plus cramped prints just as
  // script.
  setsubtype(st, mathstyle::script + mathstyle::cramped);
  const pointer cho = zgetnode(words::choice);
  settype(cho, nodetype::choice);
  // Two of the four lists are filled. They are marked D and s, and the null ones leave no trace.
  setdisplaymlist(cho, newrule());
  settextmlist(cho, null);
  setscriptmlist(cho, null);
  setscriptscriptmlist(cho, ch('s'));
  const pointer b = box(nodetype::hlist, 0, 0, 0, chain({ord, fr, st, cho}));
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0"
            "\n.\\mathordinary\\stackscripts"
            "\n..\\mathfamily1 x"
            "\n.^{}"
            "\n.\\fraction, rule thickness default, left fence \"102304"
            "\n.\\\\stroke(*+*)x*"
            "\n.\\stylescript"
            "\n.\\stylechoice"
            "\n.D\\stroke(*+*)x*"
            "\n.s\\nofont s\n");
  // At the depth limit a field that is not empty shows as the cut-off.
  set_int_par(intpar::show_box_depth, 1);
  // The first noad gets two cut-off marks, one for the nucleus and one for the superscript, whose
  // sublist is null but whose kind is not empty. The choice node gets one for each list that is
  // not null.
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0"
            "\n.\\mathordinary\\stackscripts [] []"
            "\n.\\fraction, rule thickness default, left fence \"102304 []"
            "\n.\\stylescript"
            "\n.\\stylechoice [] []\n");
}

TEST_F(Display, RadicalAccentAndFences) {
  auto noad = [](quarterword t, integer size) {
    const pointer n = zgetnode(size);
    // Clears every word after the first, so fields a test does not set display as empty. The first
    // word is left out of the loop; it holds the type, set below.
    for (integer k = 1; k < size; ++k) zmem[n + k] = memword{};
    settype(n, t);
    return n;
  };
  const pointer ra = noad(nodetype::radical, words::radical);
  // Leading zeros are not printed, so a large character alone shows as 7F. The small character
  // 0x28 of the left fence sits three hexadecimal digits higher and shows as 28000.
  setlargechar(radicaldelimiter(ra), 0x7f);
  const pointer ac = noad(nodetype::accent, words::accent);
  setfam(accentchr(ac), 2);
  setsubtype(accentchr(ac), '^');
  const pointer le = noad(nodetype::leftdelim, words::noad);
  setsmallchar(delimiter(le), 0x28);
  const pointer mi = noad(nodetype::rightdelim, words::noad);
  // Subtype 1 turns the right fence into a middle one. Its delimiter is all zero and still
  // printed, as 0.
  setsubtype(mi, 1);
  const pointer b = box(nodetype::hlist, 0, 0, 0, chain({ra, ac, le, mi, noad(40, words::noad)}));
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0"
            "\n.\\rootsign\"7F"
            "\n.\\mathdiacritic\\mathfamily2 ^"
            "\n.\\leftfence\"28000"
            "\n.\\middlefence\"0"
            "\n.[unknown node kind]\n");
}

// ---------------------------------------------------------------------------
// Damaged lists.

TEST_F(Display, DamagedListsEndWithAMarker) {
  const pointer r = newrule();
  // The address lies past the end of memory. The rule itself is still shown; the check applies to
  // the link before it is followed.
  setlink(r, memend + 5);
  const pointer b = box(nodetype::hlist, 0, 0, 0, r);
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0\n.\\stroke(*+*)x*\n.Broken link; the rest of this list is not shown.\n");
  // A list that loops ends at the breadth limit.
  const pointer k = znewkern(0);
  setlink(k, k);
  set_int_par(intpar::show_box_breadth, 3);
  EXPECT_EQ(show(k), "\n\\fixedgap0.0\n\\fixedgap0.0\n\\fixedgap0.0\n[more]\n");
  // A box that contains itself ends at the depth limit.
  const pointer self = box(nodetype::vlist, 0, 0, 0, null);
  // Each step into the box goes one level deeper, so the depth limit of 2 gives two opened boxes
  // and a third that is cut off.
  setlistptr(self, self);
  set_int_par(intpar::show_box_depth, 2);
  set_int_par(intpar::show_box_breadth, 1);
  EXPECT_EQ(show(self),
            "\n\\vblock(0.0+0.0)x0.0\n.\\vblock(0.0+0.0)x0.0\n..\\vblock(0.0+0.0)x0.0 []\n");
}

TEST_F(Display, DamagedFieldsAreNotFollowed) {
  // A font number out of range prints a star in place of the font name, and the character is shown
  // all the same.
  const pointer bad_font = ch('a', 3000);  // beyond the last font
  const pointer m = zgetnode(words::mark);
  settype(m, nodetype::mark);
  setmarkclass(m, 0);
  setmarkptr(m, -7);
  const pointer lg = znewligature(0, 'x', null);
  // The replaced characters start at this link. A bad address leaves the parentheses empty and the
  // ligature's own character intact.
  setlink(ligchar(lg), memend + 3);
  const pointer b = box(nodetype::hlist, 0, 0, 0, chain({bad_font, m, lg}));
  EXPECT_EQ(show(b),
            "\n\\hblock(0.0+0.0)x0.0\n.* a\n.\\marker{\\damaged.}\n.\\nofont x (ligature )\n");
  EXPECT_EQ(printed([] { zprintfontandchar(memend + 1); }), "\\damaged.");
}

// ---------------------------------------------------------------------------
// The short display.

TEST_F(Display, ShortDisplayShowsTextFontChangesAndPlaceholders) {
  // Gives font 1 a printable name, so the change of font in the list shows as \idle.
  sethashtext(font_id_base + 1, txt::prim_idle);
  const pointer disc = newdisc();
  setprebreak(disc, ch('x', 1));
  setpostbreak(disc, ch('y', 1));
  // The display skips as many nodes as the break replaces. It must stop at the end of the list
  // when the count is larger: z is skipped and the missing two are not looked for.
  setreplacecount(disc, 3);  // only one node follows
  const pointer lig = znewligature(1, 'L', chain({ch('f', 1), ch('l', 1)}));
  const pointer p = chain({ch('a'), ch('b', 1), newrule(), znewglue(staticmem::zeroglue),
                           znewglue(spec(pt, 0, 0, 0, 0)), znewmath(0, mathsub::before), newnullbox(), lig,
                           disc, ch('z', 1)});
  // With font 0 as the current one, the first character needs no font name. The change to font 1
  // is printed once, before b, and not repeated for the later characters.
  fontinshortdisplay = 0;
  // The rule prints a bar, zero glue nothing, other glue a space, the formula a dollar sign and
  // the box a pair of brackets. The ligature shows its original characters f and l, and the break
  // both of its texts.
  EXPECT_EQ(printed([p] { zshortdisplay(p); }), "a\\idle b| $[]flxy");
  EXPECT_EQ(fontinshortdisplay, 1);
}

TEST_F(Display, ShortDisplayStopsAtBadLinksAndLoops) {
  const pointer a = ch('a');
  setlink(a, memend + 1);
  fontinshortdisplay = 0;
  // Unlike the full display, the short one ends at a bad link without printing a marker.
  EXPECT_EQ(printed([a] { zshortdisplay(a); }), "a");
  const pointer g = znewglue(spec(pt, 0, 0, 0, 0));
  setlink(g, g);
  const std::string out = printed([g] { zshortdisplay(g); });
  // Each pass over the looping glue prints one space, so the length counts the steps. The stop
  // comes after as many steps as memory has words, more than a list without a loop could need.
  EXPECT_EQ(out, std::string(static_cast<size_t>(memend - memmin + 1), ' '));
}

// ---------------------------------------------------------------------------
// Small printers.

TEST_F(Display, GlueAmountsAndSpecifications) {
  // The unit string is used for order 0 alone, and a unit of 0 prints none. Orders 1 to 3 print
  // inf with a growing number of l, and 4 is reported as bad after the amount.
  struct gcase {
    scaled d;
    integer order;
    strnumber unit;
    const char* out;
  } cases[] = {{pt, 0, txt::kw_pt, "1.0pt"}, {pt, 0, 0, "1.0"}, {pt, 1, txt::kw_pt, "1.0inf"},
               {pt, 3, 0, "1.0infll"},       {-pt, 4, 0, "-1.0 [bad order]"}};
  for (const gcase& c : cases)
    EXPECT_EQ(printed([&c] { zprintglue(c.d, c.order, c.unit); }), c.out) << c.out;
  const pointer g = spec(2 * pt, pt, glueorders::fil, pt / 2, glueorders::normal);
  EXPECT_EQ(printed([g] { zprintspec(g, txt::kw_pt); }), "2.0pt plus 1.0inf minus 0.5pt");
  // The upper limit of the region is itself no valid place for a specification, so a star is
  // printed.
  EXPECT_EQ(printed([] { zprintspec(lomemmax, txt::kw_pt); }), "*");
  EXPECT_EQ(printed([] { zprintruledimen(nullflag); }), "*");
  EXPECT_EQ(printed([] { zprintruledimen(pt); }), "1.0");
}

// Styles come in pairs, the odd number being the cramped one with the same name: 3 prints as text
// and 7 as scriptscript. 8 is the first number past the last pair.
TEST_F(Display, StyleAndSkipParameterNames) {
  EXPECT_EQ(printed([] { zprintstyle(0); }), "\\styledisplay");
  EXPECT_EQ(printed([] { zprintstyle(3); }), "\\styletext");
  EXPECT_EQ(printed([] { zprintstyle(7); }), "\\stylescriptscript");
  EXPECT_EQ(printed([] { zprintstyle(8); }), "[unknown style]");
  EXPECT_EQ(printed([] { zprintskipparam(gluepar::line_skip); }), "\\clearancegap");
  EXPECT_EQ(printed([] { zprintskipparam(gluepar::thick_mu_skip); }), "\\thickmathgap");
  EXPECT_EQ(printed([] { zprintskipparam(18); }), "[unknown gap parameter]");
}

}  // namespace
