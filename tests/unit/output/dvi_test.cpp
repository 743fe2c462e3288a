// The DVI writer on node lists built in memory: each case ships a page,
// finishes the file, lets vykdvi check it and compares the commands of the
// dump that matter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/input/filenames.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/memory/nodes.h"
#include "engine/output/dvi/dvi.h"
#include "engine/output/shipout.h"
#include "engine/output/writes/writes.h"
#include "engine/typesetter/fonts/fonts.h"
#include "fixtures/main_fixture.h"
#include "frame/options.h"
#include "tools/vykdvi/dvifile.h"

namespace {

namespace fs = std::filesystem;

// Adds the bytes to the string pool and closes them as one string. The loop variable is unsigned
// so that a byte above 127 does not reach appendchar as a negative number.
strnumber make_str(const std::string& s) {
  for (unsigned char c : s) appendchar(c);
  return makestring();
}

// Gives each case a fresh engine and a directory of its own, because the job name is fixed and the
// output is always page.dvi. Two cases also call SetUp and TearDown themselves, once per round of
// a loop and inside the framework's own pair, so both must stand being run twice in a row.
class Dvi : public ::testing::Test {
 protected:
  void SetUp() override {
    main_fixture::fresh_engine();
    dir = fs::path(::testing::TempDir()) / ("dvi_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Being static, this is set by the first SetUp in the process alone. A SetUp called again
    // inside a case runs while the current directory is already dir, and taking that as the place
    // to return to would leave TearDown deleting the directory it stands in.
    static const fs::path origin = fs::current_path();  // before any case moved
    old = origin;
    fs::current_path(dir);
    jobname = make_str("page");
    selector = sel::no_print;
    interaction = mode_interaction::batch;
    // Set before initialize_dvi; a case that wants another size has to change it and initialize
    // the writer again.
    dvibufsize = 16384;
    initialize_shipout();
    initialize_dvi();
    initialize_writes();
    saved_comment = outputcomment;
    saved_fontmax = fontmax;
    // The comment goes into the preamble, so a fixed text keeps the expected dumps and bytes the
    // same on every run. The array is static because outputcomment keeps pointing at it after
    // SetUp returns.
    static char fixed[] = "test";
    outputcomment = fixed;
  }
  void TearDown() override {
    outputcomment = saved_comment;
    fontmax = saved_fontmax;
    // Leave the directory before removing it.
    fs::current_path(old);
    fs::remove_all(dir);
    Ozramode = 0;
    initialize_dvi();
    scanner_fixture::restore_default_hooks();
  }
  // Ships every box, finishes the file; the check's verdict and the dump.
  std::string ship(const std::vector<pointer>& pages, std::string* checked = nullptr) {
    for (pointer p : pages) zshipout(p);
    finishdvifile();
    std::ifstream in(dir / "page.dvi", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<vykdvi::command> cmds;
    std::string error, out;
    // A failure comes back in place of the dump, so the caller's comparison fails and shows the
    // reason.
    if (!vykdvi::parse(bytes, &cmds, &error)) return "parse: " + error;
    int64_t n = 0;
    const bool ok = vykdvi::check(bytes, cmds, &error, &n);
    if (checked) *checked = ok ? "ok" : error;
    // EXPECT and not ASSERT: a fatal assertion can only stand in a function that returns void. The
    // dump is still made after a failed check.
    EXPECT_TRUE(ok) << error;
    // Every character of the fonts made here is 5pt wide.
    const vykdvi::width_lookup fivept = [](const vykdvi::font_def&, int) { return 327680; };
    if (!vykdvi::dump(cmds, fivept, &out, &error)) return "dump: " + error;
    return out;
  }
  // The lines of the dump from the first bop to its eop, without them.
  static std::string page_body(const std::string& dump) {
    // A dump line is two position numbers, then the command, so the name starts after the second
    // space: "0 10 set_rule 10 10" gives "set_rule 10 10". The eop test comes before the append
    // and the bop test after it, which keeps both lines out of the result; the break leaves later
    // pages out.
    std::istringstream in(dump);
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
      const std::string name = line.substr(line.find(' ', line.find(' ') + 1) + 1);
      if (name.rfind("eop", 0) == 0 && inside) break;
      if (inside) out += line + "\n";
      if (name.rfind("bop", 0) == 0) inside = true;
    }
    return out;
  }

  fs::path dir, old;
  char* saved_comment = nullptr;
  int32_t saved_fontmax = 0;
};

// Builds a horizontal box by hand. The dimensions are taken as given and need not match the
// contents, and no glue is set. The items are chained through their own link fields, so a node may
// appear only once in a list; given twice, it would link to itself or close a loop.
pointer hblock(scaled w, scaled h, scaled d, std::initializer_list<pointer> items) {
  const pointer b = newnullbox();
  setwidth(b, w);
  setheight(b, h);
  setdepth(b, d);
  pointer last = null;
  for (pointer q : items) {
    if (last == null)
      setlistptr(b, q);
    else
      setlink(last, q);
    last = q;
  }
  return b;
}

// A height or depth left at nullflag is a running dimension, taken from the enclosing box:
// rule(10) in a box of height 10 and depth 0 comes out as "set_rule 10 10".
pointer rule(scaled w, scaled h = nullflag, scaled d = nullflag) {
  const pointer r = newrule();
  setwidth(r, w);
  setheight(r, h);
  setdepth(r, d);
  return r;
}

pointer glue(scaled w, scaled stretch_ = 0, quarterword kind = gluesub::normal, pointer leader = null) {
  const pointer s = znewspec(staticmem::zeroglue);
  setspecwidth(s, w);
  setstretch(s, stretch_);
  const pointer g = znewglue(s);
  // In TeX a reference count of null means one reference. It is set after znewglue, which counts
  // the new node as a further user, so that the node ends up as the only owner of its
  // specification.
  setgluerefcount(s, null);
  setsubtype(g, kind);
  setleaderptr(g, leader);
  return g;
}

// A special whose text is n copies of x.
pointer special(int n) {
  const pointer p = zgetnode(2);
  settype(p, nodetype::whatsit);
  setsubtype(p, whatsitkind::special);
  setwhatstream(p, null);
  // The first token holds the reference count and the text starts at its link, so n = 0 yields a
  // list with a head and no text.
  const pointer r = getavail();
  settokenrefcount(r, null);
  pointer t = r;
  for (int k = 0; k < n; ++k) {
    const pointer q = getavail();
    setinfo(q, tok::other_token + 'x');
    setlink(t, q);
    t = q;
  }
  setlink(t, null);
  setwritetokens(p, r);
  return p;
}

// Three copies of 100000 fit into 350000. TeX adds 10sp to the glue against rounding, which leaves
// 50010. Centred leaders put half of it, 25005, before the first copy. Expanded leaders spread it
// over four gaps: 12503 between copies, and half of the remaining 25004, 12502, at each end.
TEST_F(Dvi, CentredAndExpandedLeadersPlaceTheirCopies) {
  struct leader_case {
    quarterword kind;
    const char* rules;
  };
  for (const leader_case c : {leader_case{gluesub::centred_leaders, "25005 125005 225005 "},
                              leader_case{gluesub::expanded_leaders, "12502 125005 237508 "}}) {
    // Each round needs a fresh engine and a new page.dvi.
    SetUp();
    const pointer copy = hblock(100000, 65536, 0, {rule(100000)});
    const std::string dump = ship({hblock(350000, 65536, 0, {glue(350000, 0, c.kind, copy)})});
    std::istringstream in(page_body(dump));
    std::string line, at;
    while (std::getline(in, line))
      if (line.find("set_rule") != std::string::npos) at += line.substr(0, line.find(' ')) + " ";
    EXPECT_EQ(at, c.rules) << dump;
    TearDown();
  }
}

// The kerns sit at the limits of signed operands of one to four bytes: 127 fits one byte, 128
// needs two, 32768 three and 8388608 four. The rules keep neighbouring kerns from being added into
// one move. Only the two moves of -1 are equal, so the first becomes w1 and the second w0.
TEST_F(Dvi, MovementsTakeTheShortestFormAndReuseTheirRegisters) {
  // Rules of width 1 set h on by 1; the kerns between them are the moves.
  const std::string dump = ship({hblock(0, 10, 0,
                                      {rule(1), znewkern(127), rule(1), znewkern(128), rule(1),
                                       znewkern(32768), rule(1), znewkern(8388608), rule(1),
                                       znewkern(-128), rule(1), znewkern(-1), rule(1),
                                       znewkern(-1), rule(1)})});
  std::istringstream in(page_body(dump));
  std::string line, moves;
  while (std::getline(in, line)) {
    const std::string name = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (name.rfind("set_rule", 0) != 0) moves += name + "\n";
  }
  // The first move brings v to the baseline; -128 needs two bytes.
  EXPECT_EQ(moves,
            "down1 10\n"
            "right1 127\n"
            "right2 128\n"
            "right3 32768\n"
            "right4 8388608\n"
            "right2 -128\n"
            "w1 -1\n"
            "w0\n")
      << dump;
}

// Reuse works by going back to the earlier move and turning its right command into a w command,
// which is possible only while those bytes are still in the buffer. Here the special has flushed
// them, so the second 499 must be written out as a full right2.
TEST_F(Dvi, AMoveAlreadyInTheFileIsNotReused) {
  dvibufsize = 800;  // halves of 400 bytes: a special of 900 pushes the first move out
  // SetUp has already initialized the writer for 16384 bytes, so it is done again for the new
  // size.
  initialize_dvi();
  const std::string dump = ship({hblock(0, 10, 0, {rule(1), znewkern(499), rule(1), special(900),
                                                 znewkern(499), rule(1)})});
  const size_t first = dump.find("right2 499\n");
  ASSERT_NE(first, std::string::npos) << dump;
  EXPECT_NE(dump.find("right2 499\n", first + 1), std::string::npos) << dump;
  EXPECT_EQ(dump.find("w2"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("w0"), std::string::npos) << dump;
}

// The length of xxx1 is one byte, so 255 is its largest text and 256 needs xxx4. A box with no
// list needs no push, and one holding only a kern sets nothing, so its push is taken back when the
// pop would follow at once.
TEST_F(Dvi, SpecialsOf255And256BytesAndEmptyBoxes) {
  const pointer empty = hblock(5, 1, 1, {});
  const pointer only_kern = hblock(5, 1, 1, {znewkern(3)});
  const std::string body =
      page_body(ship({hblock(0, 10, 0, {special(255), empty, only_kern, special(256)})}));
  EXPECT_NE(body.find(" xxx1 \"" + std::string(255, 'x') + "\"\n"), std::string::npos) << body;
  EXPECT_NE(body.find(" xxx4 \"" + std::string(256, 'x') + "\"\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("push"), std::string::npos) << body;
  EXPECT_EQ(body.find("pop"), std::string::npos) << body;
}

TEST_F(Dvi, PagesChainBackAndThePostambleCountsThem) {
  // Both numbers in the preamble give the unit of the file, the scaled point: 473628672 is 7227
  // times 65536, from 72.27 points to the inch.
  const std::string dump = ship({hblock(100, 20, 5, {rule(100)}), hblock(300, 7, 0, {rule(10)})});
  EXPECT_NE(dump.find(" bop 0 0 0 0 0 0 0 0 0 0 -1\n"), std::string::npos) << dump;
  // maxv = 20 + 5, maxh = 300, one push level at most (none here), 2 pages.
  EXPECT_NE(dump.find(" 25400000 473628672 1000 25 300 0 2\n0 0 post_post"), std::string::npos) << dump;
  EXPECT_NE(dump.find("0 0 pre 2 25400000 473628672 1000 \"test\"\n"), std::string::npos) << dump;
}

TEST_F(Dvi, APageTallerThanTheLargestLengthIsDropped) {
  // The height is TeX's largest dimension, 2^30 - 1, so the depth of 1 takes the sum just over it.
  const pointer huge = hblock(10, 1073741823, 1, {rule(10)});
  zshipout(huge);
  EXPECT_EQ(totalpages, 0);
  EXPECT_EQ(history, hist::error_message_issued);
  EXPECT_EQ(dvifile, nullptr);  // nothing was opened
  // Finishing a run without pages must not create a file.
  finishdvifile();
  EXPECT_FALSE(fs::exists(dir / "page.dvi"));
}

// Each glue stretches by 1 times 1.5. Mode 0 rounds each one by itself, 2 + 2 = 4; mode 1 rounds
// the running total, 3.0, and puts the rule at 3.
TEST_F(Dvi, TwoStretchesOfOneAndAHalfSpRoundOnceInTheExtendedMode) {
  struct rounding_case {
    int32_t mode;
    const char* rule_at;
  };
  std::vector<rounding_case> cases{{0, "4 "}};
  if (layout::extended) cases.push_back({1, "3 "});
  for (const rounding_case& c : cases) {
    SetUp();
    // Set in every round, since TearDown puts it back to 0.
    Ozramode = c.mode;
    const pointer b = hblock(13, 10, 0, {glue(0, 1), glue(0, 1), rule(10)});
    setgluesign(b, gluesigns::stretching);
    setglueorder(b, glueorders::normal);
    setglueset(b, 1.5);
    std::istringstream in(page_body(ship({b})));
    std::string line, at;
    while (std::getline(in, line))
      if (line.find("set_rule") != std::string::npos) at += line.substr(0, line.find(' ')) + " ";
    EXPECT_EQ(at, c.rule_at) << "mode " << c.mode;
    TearDown();
  }
}

// A write of the text "w" to stream s.
pointer write_node(halfword s) {
  const pointer p = zgetnode(2);
  settype(p, nodetype::whatsit);
  setsubtype(p, whatsitkind::write);
  setwhatstream(p, s);
  const pointer r = getavail();
  settokenrefcount(r, null);
  const pointer t = getavail();
  setinfo(t, tok::letter_token + 'w');
  setlink(t, null);
  setlink(r, t);
  setwritetokens(p, r);
  return p;
}

// Ten copies of width 10 fill the glue of 100, and each holds a write that must stay silent.
// Stream 16 prints to the terminal, so a write that does run shows up in the captured text.
TEST_F(Dvi, WritesInsideLeadersDoNothingHoweverOftenTheyRepeat) {
  const pointer copy = hblock(10, 10, 0, {write_node(16), rule(10)});
  std::string dump;
  const std::string shown = pool_fixture::printed_to_pool([&] {
    dump = ship({hblock(100, 10, 0, {glue(100, 0, gluesub::aligned_leaders, copy), write_node(16)})});
  });
  // The page marker, then the one write outside the leaders.
  EXPECT_EQ(shown.substr(0, 3), "[0w") << shown;
  // The next w after the page marker has to be the one in the closing report; a write from the
  // leaders would put one earlier.
  EXPECT_EQ(shown.find('w', 3), shown.find("written")) << shown;
  EXPECT_NE(dump.find(" set_rule 10 10\n"), std::string::npos) << dump;
}

// Fonts 1..n, each with the one character A, 5pt wide, at 10pt, named fK.
void make_fonts(int32_t n) {
  // Set first, because the font arrays allocated below depend on it.
  fontmax = n;
  allocfontarrays();
  allocfontused();
  allocfontinfo(16);
  makenullfont();
  // All the fonts share these words, placed above those of the null font. The first byte of the
  // character's info word is its width index, 1, which leads to widths + 1, the 5pt entry; index 0
  // would mean that the character does not exist.
  const integer info = 8, widths = 9;
  fontinfo[info] = fontinfoword::of_bytes(1, 0, 0, 0);
  fontinfo[widths].setsc(0);
  fontinfo[widths + 1].setsc(327680);
  for (int32_t f = 1; f <= n; ++f) {
    fontbc[f] = fontec[f] = 'A';
    // The base is 8 - 65 = -57, so adding the code of A, 65, lands on the info word at 8.
    charbase[f] = info - 'A';
    widthbase[f] = widths;
    fontsize[f] = fontdsize[f] = 655360;
    // The checksum tells the fonts apart in a dump, modulo 256: font 256 has 0 and font 257 has 1.
    fontcheck[f] = fontinfoword::of_bytes(0, 0, 0, f % 256);
    fontname[f] = static_cast<uint16_t>(make_str("f" + std::to_string(f)));
    fontarea[f] = static_cast<uint16_t>(make_str(""));
  }
  fontptr = n;
}

// The file numbers fonts from 0, one below the engine's number. Numbers up to 63 have one-byte
// selection commands, 64 to 255 take fnt1 and 256 takes fnt2. A font is defined just before its
// first use, so the return to font 1 at the end only selects it.
TEST_F(Dvi, FontsPast64AndPast256AreSelectedAndDefinedWithLongerCommands) {
  make_fonts(257);
  std::vector<pointer> chars;
  const pointer b = hblock(0, 10, 0, {});
  pointer last = null;
  for (int32_t f : {1, 64, 65, 256, 257, 1}) {
    const pointer c = znewcharnode(f, 'A');
    if (last == null) setlistptr(b, c); else setlink(last, c);
    last = c;
  }
  for (pointer p : {b}) zshipout(p);
  finishdvifile();
  std::ifstream in(dir / "page.dvi", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<vykdvi::command> cmds;
  std::string error, out;
  ASSERT_TRUE(vykdvi::parse(bytes, &cmds, &error)) << error;
  int64_t n = 0;
  EXPECT_TRUE(vykdvi::check(bytes, cmds, &error, &n)) << error;
  const vykdvi::width_lookup fivept = [](const vykdvi::font_def&, int) { return 327680; };
  ASSERT_TRUE(vykdvi::dump(cmds, fivept, &out, &error)) << error;
  std::istringstream lines(page_body(out));
  std::string line, fonts;
  while (std::getline(lines, line)) {
    const std::string name = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    // Keeps the command and its font number: "fnt_def1 0 1 655360" is cut to "fnt_def1 0", while
    // "fnt_num 0" has no second space and stays whole.
    if (name.rfind("fnt", 0) == 0) fonts += name.substr(0, name.find(' ', name.find(' ') + 1)) + "\n";
  }
  EXPECT_EQ(fonts,
            "fnt_def1 0\nfnt_num 0\n"
            "fnt_def1 63\nfnt_num 63\n"
            "fnt_def1 64\nfnt1 64\n"
            "fnt_def1 255\nfnt1 255\n"
            "fnt_def2 256\nfnt2 256\n"
            "fnt_num 0\n")
      << out;
  // Characters of 5pt each, and the font definitions again in the postamble.
  EXPECT_NE(out.find("1638400 10 fnt_num 0\n1638400 10 set_char 65\n"), std::string::npos) << out;
  // The postamble repeats them from the highest number down.
  EXPECT_NE(out.find("0 0 fnt_def2 256 1 655360 655360 \"\" \"f257\"\n0 0 fnt_def1 255 0 655360 655360"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("fnt_def1 0 1 655360 655360 \"\" \"f1\"\n0 0 post_post"), std::string::npos) << out;
}

// Bytes written out by hand from the format's rules.
struct hand {
  std::vector<uint8_t> b;
  hand& op(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Writes the low k bytes of v, highest first: n(655360, 4) gives 00 0A 00 00, and -1 gives four
  // bytes of FF.
  hand& n(int64_t v, int k) {
    for (int i = k - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  hand& text(const std::string& t) {
    for (char c : t) op(static_cast<unsigned char>(c));
    return *this;
  }
  // fnt_def1 for font 0: checksum 1, size and design size 10pt, an empty area and a name of two
  // letters, matching what make_fonts(1) sets up.
  hand& fontdef() { return op(243).op(0).n(1, 4).n(655360, 4).n(655360, 4).op(0).op(2).text("f1"); }
};

TEST_F(Dvi, AOnePageFileIsTheOneWorkedOutByHand) {
  make_fonts(1);
  const scaled pt5 = 327680;
  // The stated width leaves out the two gaps; the postamble reports this width as the widest page,
  // not the extent of the contents.
  const pointer page = hblock(4 * pt5 + 65536, 10, 0,
                            {znewcharnode(1, 'A'), znewcharnode(1, 'A'), glue(pt5),
                             znewcharnode(1, 'A'), glue(pt5), znewcharnode(1, 'A'), rule(65536),
                             special(5)});
  set_int_par(layout::intpar::mag, 1000);
  ship({page});
  std::ifstream in(dir / "page.dvi", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  hand h;
  h.op(247).op(2).n(25400000, 4).n(473628672, 4).n(1000, 4).op(4).text("test");
  // The preamble takes 19 bytes, so the page starts at byte 19, which the postamble must name as
  // the last bop.
  const int64_t bop = static_cast<int64_t>(h.b.size());
  h.op(139);
  // Ten page counters, all zero, then -1 because no page comes before this one.
  for (int k = 0; k < 10; ++k) h.n(0, 4);
  h.n(-1, 4);
  h.op(157).op(10);                  // down1 10: to the baseline
  h.fontdef().op(171).op('A').op('A');
  h.op(150).n(pt5, 3).op('A');       // w3: the first gap, patched when the second came
  h.op(147).op('A');                 // w0
  h.op(132).n(10, 4).n(65536, 4);    // set_rule: the box's height, 1pt wide
  h.op(239).op(5).text("xxxxx");     // xxx1
  h.op(140);
  const int64_t post = static_cast<int64_t>(h.b.size());
  h.op(248).n(bop, 4).n(25400000, 4).n(473628672, 4).n(1000, 4).n(10, 4).n(4 * pt5 + 65536, 4);
  // Greatest stack depth 0 and one page, in two bytes each, then the font definition repeated.
  h.n(0, 2).n(1, 2).fontdef();
  h.op(249).n(post, 4).op(2);
  // The format asks for at least four closing bytes of 223, then as many more as bring the length
  // to a multiple of four.
  for (int k = 0; k < 4; ++k) h.op(223);
  while (h.b.size() % 4 != 0) h.op(223);
  EXPECT_EQ(bytes, h.b);
}

// The area is 301 characters long, and its length has a single byte in the font definition. The
// definition then carries an empty area and keeps the name.
TEST_F(Dvi, AFontAreaLongerThanALengthByteIsLeftOut) {
  make_fonts(1);
  fontarea[1] = static_cast<uint16_t>(make_str(std::string(300, 'd') + "/"));
  const std::string dump = ship({hblock(0, 10, 0, {znewcharnode(1, 'A')})});
  EXPECT_NE(dump.find(" fnt_def1 0 1 655360 655360 \"\" \"f1\"\n"), std::string::npos) << dump;
}

TEST_F(Dvi, APdfOnlyItemIsLeftOutWithAWarning) {
  const pointer lit = zgetnode(2);
  settype(lit, nodetype::whatsit);
  setsubtype(lit, whatsitkind::literal);
  setliteralmode(lit, 0);
  const pointer r = getavail();
  settokenrefcount(r, null);
  // The literal's text is empty: a head with nothing after it.
  setlink(r, null);
  setliteraldata(lit, r);
  std::string dump;
  const std::string shown = pool_fixture::printed_to_pool([&] {
    dump = ship({hblock(10, 10, 0, {lit, rule(10)})});
  });
  EXPECT_NE(shown.find("Output warning: this PDF item cannot go into a DVI page and has been left "
                       "out: \\pdfcode"),
            std::string::npos)
      << shown;
  EXPECT_NE(dump.find(" set_rule 10 10\n"), std::string::npos) << dump;
}

// The first page fixes the format as DVI, and shipping a page after \pdfoutput has changed ends
// the run with status 1. EXPECT_EXIT runs the second shipout in a child process, so the engine in
// this process goes on to TearDown.
TEST_F(Dvi, TheOutputFormatCannotChangeOnceTheFileIsOpen) {
  zshipout(hblock(10, 10, 0, {rule(10)}));
  EXPECT_TRUE(outputformatfixed);
  EXPECT_EQ(fixedoutput, 0);
  set_int_par(layout::intpar::pdf_output, 1);
  EXPECT_EXIT(zshipout(hblock(10, 10, 0, {rule(10)})), ::testing::ExitedWithCode(1), "");
  set_int_par(layout::intpar::pdf_output, 0);
}

}  // namespace
