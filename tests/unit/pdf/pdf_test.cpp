// The PDF writer: the buffer's writers, the object table, streams with and
// without compression, pages of rules and boxes, the page tree, and what
// the readers (qpdf, pdfinfo, pdftoppm) make of the files written.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/arith/arith.h"
#include "engine/core/input/filenames.h"
#include "engine/core/input/inputstack.h"
#include "engine/core/lifecycle/startup.h"
#include "engine/core/lifecycle/sizes.h"
#include "engine/core/memory/nodes.h"
#include "engine/output/pdf/document.h"
#include "engine/output/pdf/objects.h"
#include "engine/output/pdf/pdfbuf.h"
#include "engine/output/pdf/pdfship.h"
#include "engine/output/pdf/stream.h"
#include "engine/output/dvi/dvi.h"
#include "engine/output/pdf/toktext.h"
#include "engine/output/shipout.h"
#include "engine/typesetter/fonts/fonts.h"
#include "fixtures/main_fixture.h"
#include "libpdf/config.h"
#include "libpdf/output.h"
#include "libpdf/writeenc.h"
#include "pool_strings.h"

using namespace layout;

namespace {

// Appends the bytes to the string pool and closes them off as a new string, whose number is
// returned.
strnumber make_str(const std::string& s) {
  pool_fixture::append_bytes(s);
  return makestring();
}

// What the writers put into the buffer since it was emptied.
std::string written() { return std::string(reinterpret_cast<char*>(pdfbuf), static_cast<size_t>(pdfptr)); }

// Runs a writer on an emptied buffer and returns what it left there. Bytes still waiting in the
// buffer are dropped, and the body must not flush, since only the buffer is read. The bytes stay
// in place afterwards, so a failure message can show them again through written().
template <typename F>
std::string bytes_of(F body) {
  pdfptr = 0;
  body();
  return written();
}

std::string file_text(const std::string& path) {
  // Binary mode keeps the bytes as they are, so that offsets and lengths named inside a PDF can be
  // checked against the text. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command and returns its output with the error output mixed in. On a non-zero status
// the text gets an "exit" prefix, so a comparison with the exact output also checks that the
// command succeeded. The number shown is the status as pclose returns it, not the bare exit code.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return "cannot run";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

// Gives each test a freshly started engine and a working directory named after the process. The
// output file is opened by its bare name, so the tests run inside that directory and read the
// result back as page.pdf.
class Pdf : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ::testing::TempDir() + "pdf_test_" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    // With a null buffer getcwd allocates the path itself, which is why TearDown frees it.
    old_dir = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fresh();
  }
  // The engine and the PDF writer at their start values, no file open.
  void fresh() {
    // Tests call fresh() again within a loop, so a file left open by the previous round is closed
    // before the engine forgets it.
    if (pdffile != nullptr) std::fclose(pdffile);
    pdffile = nullptr;
    main_fixture::fresh_engine();
    initialize_shipout();
    initialize_pdfbuf();
    initialize_pdf_stream();
    initialize_pdf_ship();
    initialize_config();
    objtabsize = 65536;
    pdfmemsize = 65536;
    allocate_pdf_objects();
    // The job name decides the file name, page.pdf, which finish() and the tests rely on. The date
    // is fixed to make the output predictable; the time is in minutes after midnight, so 61 is
    // 01:01.
    jobname = make_str("page");
    set_int_par(intpar::pdf_output, 1);
    set_int_par(intpar::mag, 1000);
    set_int_par(intpar::pdf_decimal_digits, 3);
    set_int_par(intpar::year, 2026);
    set_int_par(intpar::month, 12);
    set_int_par(intpar::day, 27);
    set_int_par(intpar::time, 61);
  }
  void TearDown() override {
    // A test that stops halfway can leave the file open. It is closed before the directory goes,
    // and the old directory is entered again before the temporary one is removed.
    if (pdffile != nullptr) std::fclose(pdffile);
    pdffile = nullptr;
    ASSERT_EQ(chdir(old_dir), 0);
    std::free(old_dir);
    std::system(("rm -rf " + dir).c_str());
  }

  // A vertical box of `rules` rules of the given size, spaced by glue
  // (the list writers' material), ready to ship.
  pointer page_of_rules(int rules, scaled wd, scaled ht) {
    // Builds the chain rule, kern, rule, kern and so on; `last` is the kern that the next rule is
    // hung on. With no rules the list stays null.
    pointer head = null, last = null;
    for (int k = 0; k < rules; ++k) {
      const pointer r = newrule();
      setwidth(r, wd);
      setheight(r, ht);
      setdepth(r, 0);
      const pointer g = znewkern(10 * 65536);
      setlink(r, g);
      if (head == null) head = r; else setlink(last, r);
      last = g;
    }
    const pointer b = newnullbox();
    settype(b, nodetype::vlist);
    setlistptr(b, head);
    setwidth(b, wd);
    // Each rule counts with the 10 pt kern below it. Two rules of 1 pt thus give 22 pt, which is
    // the 21.918 big points seen in a page's /MediaBox.
    setheight(b, rules * (ht + 10 * 65536));
    setdepth(b, 0);
    return b;
  }
  // Ships the pages, each a newly built box of two rules, and closes the document, so the file on
  // disk is complete when its path is returned. Parameters must be set before the call.
  std::string finish(int pages, scaled wd = 100 * 65536, scaled ht = 65536) {
    for (int k = 0; k < pages; ++k) zshipout(page_of_rules(2, wd, ht));
    pdf_finish_document();
    return dir + "/page.pdf";
  }
  std::string dir;
  char* old_dir = nullptr;
};

TEST_F(Pdf, NumberWritersWriteTheExactDigits) {
  struct int_case {
    int64_t n;
    const char* text;
  };
  for (const int_case& c : std::vector<int_case>{{-2147483648LL, "-2147483648"}, {0, "0"},
                                                 {9999999999LL, "9999999999"}, {-7, "-7"}})
    EXPECT_EQ(bytes_of([&] { zpdfprintint(c.n); }), c.text);
  for (const int_case& c : std::vector<int_case>{{0, "000"}, {8, "010"}, {255, "377"}, {512, "1000"}})
    EXPECT_EQ(bytes_of([&] { zpdfprintoctal(static_cast<integer>(c.n)); }), c.text);
  // Two digits are written from the absolute value's last two: -7 gives 07 and 123 gives 23. The
  // fixed-width writer pads with zeros or cuts from the left, so 1234 in ten places is 0000001234
  // and 123456 in five is 23456.
  EXPECT_EQ(bytes_of([] { zpdfprinttwo(-7); zpdfprinttwo(123); }), "0723");
  EXPECT_EQ(bytes_of([] { zpdfprintfwint(1234, 10); zpdfprintfwint(123456, 5); }), "000000123423456");
  struct real_case {
    int64_t m;
    int d;
    const char* text;
  };
  // The value is m divided by 10 to the power d, without trailing zeros: 12300 with 4 is 1.2300,
  // written as 1.23, and 7000 with 3 loses its decimal point too.
  for (const real_case& c : std::vector<real_case>{
           {12300, 4, "1.23"}, {5, 3, "0.005"}, {7000, 3, "7"}, {-5, 3, "-0.005"}, {0, 2, "0"}})
    EXPECT_EQ(bytes_of([&] { zpdfprintreal(c.m, c.d); }), c.text) << c.m;
}

TEST_F(Pdf, DivisionsRoundHalfAwayFromZero) {
  // The third argument is the number of decimals kept, so 1/3 with 2 gives 33. scaledout holds
  // what the rounded quotient stands for: 2/3 rounds to 1, and 1 * 3 is 3, not the 2 that went in.
  EXPECT_EQ(zdividescaled(2, 3, 0), 1);
  EXPECT_EQ(scaledout, 3);
  EXPECT_EQ(zdividescaled(1, 3, 2), 33);
  EXPECT_EQ(zdividescaled(-1, 2, 0), -1);
  EXPECT_EQ(zdividescaled(5, 214748363, 0), 0);
  EXPECT_EQ(zroundxnoverd(3, 1, 2), 2);
  EXPECT_EQ(zroundxnoverd(-3, 1, 2), -2);
  EXPECT_EQ(extxnoverd(3, 1, 2), 2);
  EXPECT_EQ(extxnoverd(-3, 1, 2), -2);
  EXPECT_EQ(extxnoverd(2000000000, 4, 1), 2147483647);  // warned and clamped
}

TEST_F(Pdf, DimensionsBecomeBigPointsWithoutDrift) {
  // A4 in true millimetres: 210 and 297 mm.
  EXPECT_EQ(bytes_of([] { zpdfprintbp(210 * 186468); pdfout(' '); zpdfprintbp(297 * 186468); }),
            "595.276 841.89");
  EXPECT_EQ(bytes_of([] { zpdfprintbp(6578176); }), "100");  // one hundred big points exactly
  set_int_par(intpar::pdf_decimal_digits, 0);
  pdf_set_minbpval();
  // minbpval is the smallest step the chosen decimals can show, in scaled points. With no decimals
  // that is one whole big point, 65782; with five it is 0.00001 of one, less than a scaled point,
  // and comes out as 1.
  EXPECT_EQ(minbpval, 65782);
  set_int_par(intpar::pdf_decimal_digits, 9);  // clamped to 5
  pdf_set_minbpval();
  EXPECT_EQ(minbpval, 1);
}

TEST_F(Pdf, OriginMovesOnlyByWhatTheFileSays) {
  curh = 1000000;  // 15.2019... bp
  curv = 0;
  pdforiginv = 0;
  const std::string s = bytes_of(pdfsetorigin);
  EXPECT_EQ(s, "1 0 0 1 15.202 0 cm\n");
  // The origin becomes the position that was written, not curh: 15.202 * 65781.76 is 1000014,
  // while curh is 1000000. If curh were stored, the difference of 14 would be lost and such errors
  // could add up over a page.
  EXPECT_EQ(pdforiginh, 1000014);  // 15.202 bp: the residue stays for later coordinates
  EXPECT_EQ(bytes_of(pdfsetorigin), "");  // within minbpval: no move
}

TEST_F(Pdf, TheTextStateOpensKernsAndMoves) {
  pdf_set_minbpval();
  const scaled size = 10 * 65536;
  // Font and text mode are set by hand, so pdfbeginstring finds an open text object and need not
  // select a font. The calls below build on each other: each starts from the state the one before
  // it left.
  pdff = 1;  // the font is selected already
  pdfdoingtext = true;
  curh = 0;
  curv = 0;
  const std::string first = bytes_of([&] { pdfbeginstring(1, size); });
  EXPECT_EQ(first, "[(");  // same font, no gap, no move: straight into the string
  // Stands for a character 5 pt wide, which moves the writer's own idea of the position to 5 pt.
  // With curh at 7 pt the gap is 2 pt, or 200 thousandths of a 10 pt font. Numbers in a TJ array
  // are subtracted, so a gap to the right is written as -200.
  pdf_add_char_width(5 * 65536, size);
  curh = 5 * 65536 + 2 * 65536;  // a gap of 200 thousandths of the font size
  EXPECT_EQ(bytes_of([&] { pdfbeginstring(1, size); }), ")-200(");
  curh += 500 * 65536;  // a gap too wide for a kern: a text move
  const std::string moved = bytes_of([&] { pdfbeginstring(1, size); });
  EXPECT_EQ(moved.substr(0, 4), ")]TJ");
  EXPECT_NE(moved.find(" Td[("), std::string::npos) << moved;
  EXPECT_EQ(bytes_of(pdfendtext), ")]TJ\nET\n");
}

TEST_F(Pdf, RulesAreFilledAndThinRulesStroked) {
  pdf_set_minbpval();
  pdforiginv = 0;
  curh = curv = 0;
  const std::string box = bytes_of([] { zpdfsetrule(0, 0, 10 * 65536, 5 * 65536); });
  EXPECT_NE(box.find(" re f\n"), std::string::npos) << box;
  EXPECT_EQ(box.find("S\n"), std::string::npos) << box;
  // The limit is exact: a height of dim1bp is stroked, one scaled point more is filled. The stroke
  // sets a line width, and the Q after it restores the old one for what follows on the page.
  const std::string thin = bytes_of([] { zpdfsetrule(0, 0, 10 * 65536, dim1bp); });
  EXPECT_NE(thin.find(" w\n"), std::string::npos) << thin;
  EXPECT_NE(thin.find("S\nQ\n"), std::string::npos) << thin;
  const std::string above = bytes_of([] { zpdfsetrule(0, 0, 10 * 65536, dim1bp + 1); });
  EXPECT_NE(above.find(" re f\n"), std::string::npos) << above;
}

TEST_F(Pdf, PagesAreListedDescendingAndOldestFirstAmongEquals) {
  EXPECT_EQ(pdfnewobjnum(), 1);
  // Object 1 is taken above, so pages 3, 1, 2, 2 become objects 2, 3, 4, 5. Walking the links from
  // the head must then give 2, 4, 5, 3: the two objects for page 2 keep the order in which they
  // were made.
  for (integer id : {3, 1, 2, 2}) zpdfcreateobj(objkind::page, id);
  std::vector<integer> order;
  for (integer k = headtab[objkind::page]; k != 0; k = obj_link(k)) order.push_back(k);
  EXPECT_EQ(order, (std::vector<integer>{2, 4, 5, 3}));  // pages 3, 2 (first), 2, 1
  EXPECT_TRUE(pdf_objects_consistent());
  // Object 3 ends the list, so linking it back to object 2 closes a ring. The check has to notice
  // this and return false instead of walking forever.
  obj_link(3) = 2;  // a cycle
  EXPECT_FALSE(pdf_objects_consistent());
}

TEST_F(Pdf, PointerListsAppendBehindTheLastNode) {
  // A null list yields a new node, which becomes the head. Appending to an existing list returns
  // that same head, so callers can store the result in both cases. Looking up an absent value
  // gives null.
  const pointer a = zappendptr(null, 7);
  EXPECT_EQ(info(a), 7);
  EXPECT_EQ(zappendptr(a, 8), a);
  EXPECT_EQ(info(zpdflookuplist(a, 8)), 8);
  EXPECT_EQ(zpdflookuplist(a, 9), null);
}

TEST_F(Pdf, TheChunkingWriterAndTheFontFileBufferFillTheFileInOrder) {
  std::string big;
  for (int k = 0; k < 40000; ++k) big += static_cast<char>('a' + k % 26);
  pdf_puts(big.c_str());
  // These bytes gather in a buffer of their own that grows on demand, to 20480 for 20000 bytes.
  // ff_flush passes them on behind the 40000 letters and starts again at offset 0.
  for (int k = 0; k < 20000; ++k) ff_putchar('0' + k % 10);
  EXPECT_EQ(ff_buf_max, 20480u);
  ff_flush();
  EXPECT_EQ(ff_offset(), 0u);
  pdfflush();
  // The 9 is the length of the header line "%PDF-1.3\n", which counts as written. The digits
  // therefore begin at 9 + 40000 = 40009, and the check at 49009 reads from 9000 digits later.
  EXPECT_EQ(pdfgone, 9 + 40000 + 20000);
  // pdfflush hands the bytes to the C library, which may still hold some of them; without this
  // call the file read back could be short.
  std::fflush(pdffile);
  const std::string t = file_text(dir + "/page.pdf");
  EXPECT_EQ(t.substr(0, 9), "%PDF-1.3\n");
  EXPECT_EQ(t.substr(9, 40000), big);
  EXPECT_EQ(t.substr(49009, 3), "012");
  libpdffinish();
}

// The streams of a file, inflated when compressed.
std::vector<std::string> streams_of(const std::string& pdf) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t len = pdf.find("/Length ", at);
    if (len == std::string::npos) break;
    const long n = std::strtol(pdf.c_str() + len + 8, nullptr, 10);
    // The filter is looked for at the start of the line right after /Length, so the writer's order
    // of these two entries matters here.
    const bool flate = pdf.compare(pdf.find('\n', len) + 1, 20, "/Filter /FlateDecode") == 0;
    const size_t data = pdf.find("stream\n", len) + 7;
    std::string s = pdf.substr(data, static_cast<size_t>(n));
    if (flate) {
      // The room for inflated data is one mebibyte. A larger stream would make uncompress report
      // an error, and the expectation would fail.
      std::string inflated(1 << 20, '\0');
      uLongf size = inflated.size();
      EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                           reinterpret_cast<const Bytef*>(s.data()), s.size()),
                Z_OK);
      inflated.resize(size);
      s = inflated;
    }
    EXPECT_EQ(pdf.compare(data + static_cast<size_t>(n), 10, "endstream\n"), 0) << "length of stream at " << data;
    out.push_back(s);
    // The search goes on behind the data, so compressed bytes that happen to spell "/Length " are
    // not taken for another stream.
    at = data + static_cast<size_t>(n);
  }
  return out;
}

TEST_F(Pdf, CompressedStreamsInflateToThePlainBytes) {
  std::vector<std::vector<std::string>> levels;
  // Level 12 lies above zlib's highest, 9, and must still give a readable stream. Each round calls
  // fresh() before it sets the level, because fresh() puts the parameters back to their start
  // values.
  for (integer level : {0, 6, 12}) {
    fresh();
    set_int_par(intpar::pdf_compress_level, level);
    const std::string t = file_text(finish(3));
    levels.push_back(streams_of(t));
  }
  // Three pages give three streams, one for each page's content. Without this check, empty lists
  // would compare as equal and prove nothing.
  ASSERT_EQ(levels[0].size(), 3u);
  EXPECT_EQ(levels[1], levels[0]);
  EXPECT_EQ(levels[2], levels[0]);
}

// The /Count entries of the pages-tree nodes, in the order written.
std::vector<int> counts_of(const std::string& pdf) {
  std::vector<int> out;
  const std::regex count("/Count ([0-9]+)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), count); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

TEST_F(Pdf, PageTreesHaveSixKidsANode) {
  struct tree_case {
    int pages;
    std::vector<int> counts;  // first level, then the levels above, the root last
  };
  // 1297 is 6 * 6 * 6 * 6 + 1, so one page is left over on every level. The first level has 216
  // nodes of 6 and one of 1; those 217 nodes give 36 of 36 and one of 1, then 6 of 216 and one of
  // 1, then one of 1296 and one of 1, and last the root. A lone node still gets a parent of its
  // own, which keeps the leaves at one depth.
  std::vector<int> big(216, 6);
  big.push_back(1);
  for (int k = 0; k < 36; ++k) big.push_back(36);
  big.push_back(1);
  for (int k = 0; k < 6; ++k) big.push_back(216);
  big.push_back(1);
  big.push_back(1296);
  big.push_back(1);
  big.push_back(1297);
  const std::vector<tree_case> cases{
      {1, {1}}, {6, {6}}, {7, {6, 1, 7}}, {37, {6, 6, 6, 6, 6, 6, 1, 36, 1, 37}}, {1297, big}};
  for (const tree_case& c : cases) {
    fresh();
    const std::string path = finish(c.pages);
    EXPECT_EQ(counts_of(file_text(path)), c.counts) << c.pages;
    const std::string check = run("qpdf --check " + path);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    EXPECT_EQ(run("qpdf --show-npages " + path), std::to_string(c.pages) + "\n");
  }
}

}  // namespace

namespace {

// The grey value of pixel (x, y) of a PGM file.
int pixel(const std::string& pgm, int x, int y) {
  std::istringstream in(pgm);
  std::string magic;
  int w, h, max;
  in >> magic >> w >> h >> max;
  // Exactly one blank separates the header from the pixels. Skipping blanks in general could
  // swallow pixels whose value is that of a blank.
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  // Rows follow each other from the top, one byte a pixel. The cast to unsigned keeps white at 255
  // instead of -1. The position is not checked against the picture's size.
  return static_cast<unsigned char>(pgm[start + static_cast<size_t>(y) * w + x]);
}

TEST_F(Pdf, StrokesAreBlackAtTheirCentreAndWhiteOutside) {
  // A 100 bp wide page; a rule 20 x 10 bp whose top left corner is at
  // (30, 40) bp from the top left of the page, and a thin 0.5 bp line.
  const scaled bp = 65782;
  const pointer r = newrule();
  setwidth(r, 20 * bp);
  setheight(r, 10 * bp);
  setdepth(r, 0);
  const pointer gap = znewkern(20 * bp);
  setlink(r, gap);
  const pointer thin = newrule();
  setwidth(thin, 60 * bp);
  setheight(thin, bp / 2);
  setdepth(thin, 0);
  setlink(gap, thin);
  const pointer inner = newnullbox();
  settype(inner, nodetype::vlist);
  setlistptr(inner, r);
  setwidth(inner, 60 * bp);
  // The rule of 10, the gap of 20 and the line of 0.5 big points add up to 30.5. The shift of 30
  // moves the box to the right, since it stands in a vertical list, and the kern of 40 above it
  // sets the top edge.
  setheight(inner, 30 * bp + bp / 2);
  setshiftamount(inner, 30 * bp);
  const pointer top = znewkern(40 * bp);
  setlink(top, inner);
  const pointer page = newnullbox();
  settype(page, nodetype::vlist);
  setlistptr(page, top);
  setwidth(page, 100 * bp);
  setheight(page, 100 * bp);
  set_dimen_par(dimenpar::pdf_page_width, 100 * bp);
  set_dimen_par(dimenpar::pdf_page_height, 100 * bp);
  zshipout(page);
  pdf_finish_document();
  const std::string path = dir + "/page.pdf";
  EXPECT_NE(run("qpdf --check " + path).find("No syntax or stream encoding errors found"), std::string::npos);
  EXPECT_NE(run("pdfinfo " + path).find(" 100 x 100 pts"), std::string::npos) << run("pdfinfo " + path);
  // At 72 dots per inch a pixel is one big point, so the coordinates below are distances from the
  // page's top left corner. The rule covers 30 to 50 across and 40 to 50 down. An empty result
  // means the tool ended well and printed no message.
  ASSERT_EQ(run("pdftoppm -r 72 -gray " + path + " " + dir + "/px"), "");
  const std::string pgm = file_text(dir + "/px-1.pgm");
  EXPECT_EQ(pixel(pgm, 40, 45), 0);    // the rule's centre
  EXPECT_EQ(pixel(pgm, 27, 45), 255);  // left of it
  EXPECT_EQ(pixel(pgm, 53, 45), 255);  // right of it
  EXPECT_EQ(pixel(pgm, 40, 37), 255);  // above
  EXPECT_EQ(pixel(pgm, 40, 52), 255);  // below
  // The line is half a pixel high, at 70 to 70.5, so it may come out grey; it has to be dark, not
  // fully black.
  EXPECT_LT(pixel(pgm, 50, 70), 128);  // the thin line, 30 bp below the rule's bottom
  EXPECT_EQ(pixel(pgm, 50, 67), 255);
  EXPECT_EQ(pixel(pgm, 50, 73), 255);
}

TEST_F(Pdf, TrueSizesFromTheConfigurationAndTheSummaryCountsTheFile) {
  for (cfg_record* c = cfg_tab; c->name != nullptr; ++c) {
    // The comma joins both assignments into one statement, so the value and its true flag change
    // together under the condition.
    if (c->code == dimenpar::pdf_page_width) c->value = 210 * 186468, c->true_flag = 1;
    if (c->code == dimenpar::pdf_page_height) c->value = 297 * 186468, c->true_flag = 1;
  }
  // Magnification 2 doubles the content but not a true size, so the page must remain A4 while the
  // content stream carries a scaling by 2.
  set_int_par(intpar::mag, 2000);
  selector = sel::term_only;
  ::testing::internal::CaptureStdout();
  const std::string path = finish(2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string info = run("pdfinfo " + path);
  EXPECT_NE(info.find(" 595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;
  const std::string t = file_text(path);
  EXPECT_NE(t.find("2 0 0 2 0 0 cm\n"), std::string::npos);  // the content is scaled
  EXPECT_NE(t.find("/CreationDate (D:202612270101)"), std::string::npos);
  // The size in the message has to equal the real length of the file, including everything written
  // when the document is finished.
  EXPECT_NE(out.find("Output written on page.pdf (2 pages, " + std::to_string(t.size()) + " bytes)."),
            std::string::npos)
      << out;
}

TEST_F(Pdf, APageReferredToButNeverShippedIsWarnedAboutAndLeftFree) {
  zpdfcreateobj(objkind::page, 12);  // as a link to page 12 would
  selector = sel::term_only;
  ::testing::internal::CaptureStdout();
  const std::string path = finish(1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("(dangling objects): page 12 is referred to"), std::string::npos) << out;
  const std::string check = run("qpdf --check " + path);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
  EXPECT_EQ(file_text(path).find("xref\n0 ") != std::string::npos, true);
}

}  // namespace

namespace {

// Absolute positions (in big points from the page's left edge) of the
// filled rules of a content stream: the origin moves plus each rectangle's
// own offset.
std::vector<double> rule_lefts(const std::string& content) {
  std::vector<double> out;
  double origin = 0;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    double tx, ty, x, y, w, h;
    // Each cm move is relative to the one before, hence the sum. The q and Q operators are not
    // followed, so this suits streams whose rules are filled, not stroked.
    if (std::sscanf(line.c_str(), "1 0 0 1 %lf %lf cm", &tx, &ty) == 2) origin += tx;
    if (line.size() > 5 && line.compare(line.size() - 5, 5, " re f") == 0 &&
        std::sscanf(line.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) == 4)
      out.push_back(origin + x);
  }
  return out;
}

TEST_F(Pdf, LeadersLandWhereTheSharedWalkerPutsThem) {
  struct leader_case {
    quarterword kind;
    std::vector<scaled> lefts;  // in scaled points
  };
  // A glue of 350000 holds three boxes of 100000 and leaves about 50000. Centred leaders put half
  // of that, some 25000, in front. Expanded ones share it among four gaps of about 12500, so the
  // boxes start 112500 apart. Aligned ones start at multiples of the box width.
  const std::vector<leader_case> cases{
      {gluesub::centred_leaders, {25005, 125005, 225005}},
      {gluesub::expanded_leaders, {12502, 125005, 237508}},
      {gluesub::aligned_leaders, {0, 100000, 200000}},
  };
  for (const leader_case& c : cases) {
    fresh();
    const pointer rule = newrule();
    // Both sides are above one big point, so the rule is filled rather than stroked and rule_lefts
    // can find it.
    setwidth(rule, 80000);
    setheight(rule, 200000);
    setdepth(rule, 0);
    const pointer leaderbox = newnullbox();
    setlistptr(leaderbox, rule);
    setwidth(leaderbox, 100000);
    setheight(leaderbox, 200000);
    // The width is set on a new copy, because zeroglue is shared and must keep its zero width.
    const pointer spec = znewspec(staticmem::zeroglue);
    setspecwidth(spec, 350000);
    const pointer g = znewglue(spec);
    setsubtype(g, c.kind);
    setleaderptr(g, leaderbox);
    const pointer page = newnullbox();
    setlistptr(page, g);
    setwidth(page, 350000);
    setheight(page, 200000);
    zshipout(page);
    pdf_finish_document();
    const std::vector<std::string> s = streams_of(file_text(dir + "/page.pdf"));
    ASSERT_EQ(s.size(), 1u);
    const std::vector<double> got = rule_lefts(s[0]);
    ASSERT_EQ(got.size(), c.lefts.size()) << s[0];
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], c.lefts[k] / 65781.76, 0.0006) << k << "\n" << s[0];
  }
}

TEST_F(Pdf, LiteralsAndSpecialsMoveTheOriginOrNot) {
  pdf_set_minbpval();
  pdforiginh = pdforiginv = 0;
  curh = 2 * 65782;
  curv = 0;
  // The first flag asks for a move to the current point. Without it the code is set off by a line
  // end and the origin stays at 2 big points, so the third call, at 4, writes a move of only 2.
  EXPECT_EQ(bytes_of([] { zliteral(make_str("0 0 m"), true, false, false); }), "1 0 0 1 2 0 cm\n0 0 m\n");
  curh = 4 * 65782;
  EXPECT_EQ(bytes_of([] { zliteral(make_str("1 g"), false, false, false); }), "\n1 g\n");
  EXPECT_EQ(bytes_of([] { zliteral(make_str("pdf:1 g"), true, true, true); }), "1 0 0 1 2 0 cm\n1 g\n");
  // The raw prefix wins over the flag: no move is written although one was asked for. Both
  // prefixes are cut from the output.
  EXPECT_EQ(bytes_of([] { zliteral(make_str("PDF:raw:0 g"), true, true, true); }), "\n0 g\n");
  selector = sel::term_only;
  ::testing::internal::CaptureStdout();
  // These two calls differ in the last flag. Neither writes to the page, and the captured text
  // holds a single message, so one of them stays silent.
  EXPECT_EQ(bytes_of([] { zliteral(make_str("ps:0 g"), true, true, true); }), "");
  EXPECT_EQ(bytes_of([] { zliteral(make_str("ps:1 g"), true, true, false); }), "");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "A driver code without the prefix pdf: or PDF: was left out of the PDF page.\n");
}

TEST_F(Pdf, TheFirstPageFixesTheOutputFormat) {
  // EXPECT_EXIT runs its block in a child process. What the block ships or sets is not seen by the
  // parent, so the second case starts from the fixture's state again, here with the DVI writer
  // initialized as well.
  EXPECT_EXIT(
      {
        zshipout(page_of_rules(1, 65536 * 10, 65536 * 2));
        set_int_par(intpar::pdf_output, 0);
        zshipout(page_of_rules(1, 65536 * 10, 65536 * 2));
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        initialize_dvi();
        set_int_par(intpar::pdf_output, 0);
        zshipout(page_of_rules(1, 65536 * 10, 65536 * 2));
        set_int_par(intpar::pdf_output, 1);
        zshipout(page_of_rules(1, 65536 * 10, 65536 * 2));
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

// A token list of other characters (blanks as spaces) with its reference count.
pointer toks_of(const std::string& text) {
  // The head node carries the reference count, not a token; the characters start at the node after
  // it. For an empty text the list is the head alone.
  const pointer head = getavail();
  settokenrefcount(head, 0);
  pointer last = head;
  for (const char c : text) {
    const pointer q = getavail();
    setinfo(q, c == ' ' ? tok::space_token : tok::other_token + static_cast<unsigned char>(c));
    setlink(last, q);
    last = q;
  }
  setlink(last, null);
  return head;
}

TEST_F(Pdf, EntriesOfTheTokenParametersLandInTheirDictionaries) {
  setequiv(toks_par_loc(tokpar::pdf_page_attr), toks_of("/Rotate 90"));
  setequiv(toks_par_loc(tokpar::pdf_page_resources), toks_of("/ExtGState <<>>"));
  setequiv(toks_par_loc(tokpar::pdf_pages_attr), toks_of("/MediaBox [0 0 10 10]"));
  const std::string t = file_text(finish(1));
  // The page's own entries come after the standard ones. The box of 100 by 22 pt gives 99.626 by
  // 21.918, and the objects are numbered resources 1, page 2, contents 3.
  EXPECT_NE(t.find("/Type /Page\n/Contents 3 0 R\n/Resources 1 0 R\n/MediaBox [0 0 99.626 21.918]\n/Rotate 90\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("1 0 obj <<\n/ExtGState <<>>\n/ProcSet [/PDF]\n>> endobj"), std::string::npos) << t;
  EXPECT_NE(t.find("/Kids [2 0 R]\n/MediaBox [0 0 10 10]\n>> endobj"), std::string::npos) << t;
  const std::string info = run("pdfinfo " + dir + "/page.pdf");
  EXPECT_NE(info.find("Page rot:        90"), std::string::npos) << info;
}

TEST_F(Pdf, NamedDestinationsFormASortedLeafUnderARoot) {
  const strnumber b = make_str("beta"), a = make_str("alpha");
  // A name is passed as the negative of its string number and a numbered destination as a positive
  // one; that sign is what tells them apart. Only the two names enter destnames.
  zpdfcreateobj(objkind::dest, -b);
  zpdfcreateobj(objkind::dest, -a);
  zpdfcreateobj(objkind::dest, 7);  // a number, never placed either
  EXPECT_EQ(pdfdestnamesptr, 2);
  EXPECT_EQ(destnames[0].name, b);  // creation order until the end of the run
  selector = sel::term_only;
  ::testing::internal::CaptureStdout();
  const std::string path = finish(1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("destination name{beta} is referred to"), std::string::npos) << out;
  EXPECT_NE(out.find("destination number 7 is referred to"), std::string::npos) << out;
  const std::string t = file_text(path);
  // beta was created first and is object 1, yet alpha, object 2, leads the array: the sorting
  // changes the order of the names, not the object numbers. /Limits repeats the first and last
  // name.
  EXPECT_NE(t.find("/Names [(alpha) 2 0 R (beta) 1 0 R]\n/Limits [(alpha) (beta)]\n"), std::string::npos) << t;
  EXPECT_NE(t.find("/Fit]"), std::string::npos);
  const std::string check = run("qpdf --check " + path);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
}

TEST_F(Pdf, ObjectsAreFoundByNumberOrByName) {
  const integer p = zgetobj(objkind::page, 3, false);
  EXPECT_EQ(zgetobj(objkind::page, 3, false), p);
  EXPECT_NE(zgetobj(objkind::page, 4, false), p);
  const integer d = zgetobj(objkind::dest, toks_of("intro"), true);
  // The string count is taken after the first look-up, which made a string for "intro". The second
  // one needs a string to compare with as well, and must give it back, or each reference would use
  // up pool space.
  const int32_t strings = strptr;
  EXPECT_EQ(zgetobj(objkind::dest, toks_of("intro"), true), d);
  EXPECT_EQ(strptr, strings);  // the second look-up released its string
  EXPECT_EQ(obj_aux(d), null);
  EXPECT_EQ(pdfdestnamesptr, 1);
  EXPECT_TRUE(pdf_objects_consistent());
}

TEST_F(Pdf, TheResourceNamePrefixIsSixCharactersFromTheDate) {
  formatident = make_str(" (INI)");
  const strnumber p1 = getresnameprefix(2026, 12, 27, 61);
  const strnumber p2 = getresnameprefix(2026, 12, 27, 61);
  const strnumber p3 = getresnameprefix(2026, 12, 27, 62);
  // The leading @ is one of the six characters. The same date and time give the same prefix, and a
  // single minute's difference changes it.
  EXPECT_EQ(length(p1), 6);
  EXPECT_EQ(strpool[strstart[p1]], '@');
  EXPECT_TRUE(zstreqstr(p1, p2));
  EXPECT_FALSE(zstreqstr(p1, p3));
}

}  // namespace

namespace {

TEST_F(Pdf, CharactersInStringsAreEscapedAndMarkedUsed) {
  // The arrays must exist before the character map is filled in below.
  allocfontarrays();
  pdfcharmap[1][5] = 161;  // code 5 is written as 161
  pdfcharmap[1][32] = 32;
  struct char_case {
    int c;
    const char* text;
  };
  for (const char_case& k : std::vector<char_case>{{'(', "\\050"}, {')', "\\051"}, {'\\', "\\134"},
                                                   {126, "~"}, {127, "\x7f"}, {128, "\\200"},
                                                   {'A', "A"}, {5, "\\241"}, {32, "\\040"}})
    EXPECT_EQ(bytes_of([&] { zpdfprintchar(1, k.c); }), k.text) << k.c;
  // Use is recorded for the code written, not the one asked for: 161 is bit 1 of byte 20, while
  // bit 5 of byte 0, for code 5, stays clear.
  EXPECT_TRUE(pdfcharused[1][161 / 8] & (1 << (161 % 8)));  // the replacement's bit
  EXPECT_FALSE(pdfcharused[1][0] & (1 << 5));
}

// Each run of names follows its first code; each run of .notdef slots is
// its first code and .notdef, up to code 255.
TEST_F(Pdf, EncodingsNameTheirRunsAndTheirGaps) {
  std::array<std::string, 256> names;
  names.fill(".notdef");
  names[0] = "A";
  names[1] = "B";
  names[4] = "Q";
  const integer n = pdfnewobjnum();
  // A number sets the code of the name after it, and further names count on from there. The gap at
  // 2 and 3 is written as a single .notdef, so Q needs its own 4; without it a reader would place
  // Q at 3.
  EXPECT_NE(bytes_of([&] { enc_write_object(n, names); }).find("/Differences [ 0 /A/B 2/.notdef 4/Q 5/.notdef]"),
            std::string::npos)
      << written();
  names.fill(".notdef");
  // The last slot is the edge case: its name must still be written, and no run of .notdef may
  // follow it.
  names[255] = "Z";
  EXPECT_NE(bytes_of([&] { enc_write_object(n, names); }).find("/Differences [ 0 /.notdef 255/Z]"),
            std::string::npos)
      << written();
}

// Two fonts naming one encoding file share its object; a second file has
// its own.
TEST_F(Pdf, FontsNamingOneEncodingFileShareItsObject) {
  // Emptied before and after, so that neither older encodings nor the two made here affect another
  // test.
  initialize_writeenc();
  std::ofstream("one.enc") << "/One [ /a /b ] def\n";
  std::ofstream("two.enc") << "/Two [ /c ] def\n";
  const integer one = enc_object("one.enc");
  EXPECT_NE(one, 0);
  EXPECT_EQ(enc_object("one.enc"), one);
  const integer two = enc_object("two.enc");
  EXPECT_NE(two, 0);
  EXPECT_NE(two, one);
  std::array<std::string, 256> names;
  ASSERT_TRUE(enc_names("one.enc", &names));
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(names[2], ".notdef") << "the slots after the file's names";
  initialize_writeenc();
}

}  // namespace

namespace {

TEST_F(Pdf, AFileBeyondWhatTheIndexHoldsIsAnError) {
  EXPECT_EXIT(
      {
        pdfflush();
        pdfgone = pdfsizes::max_file - 5;
        pdf_puts("0123456789");
        pdfflush();
      },
      ::testing::ExitedWithCode(1), "");
  pdfgone = pdfsizes::max_file - 20;  // ten bytes more still fit
  pdf_puts("0123456789");
  pdfflush();
  // From 20 below the limit, 9 bytes of header and 10 of text leave the count 1 below it, so this
  // is accepted.
  EXPECT_EQ(pdfgone, pdfsizes::max_file - 10 + 9);  // the header came first
}

TEST_F(Pdf, APageWhoseSizeWithItsOriginsPassesTheLargestLengthIsNotShipped) {
  set_dimen_par(dimenpar::pdf_h_origin, 600000000);  // twice that is past the largest length
  zshipout(page_of_rules(1, 65536, 65536));
  // The refusal comes before any object is made, so no page and no number is used up. The same
  // kind of page then ships normally once the origin is back at 0.
  EXPECT_EQ(totalpages, 0);
  EXPECT_EQ(objptr, 0);
  set_dimen_par(dimenpar::pdf_h_origin, 0);
  zshipout(page_of_rules(1, 65536, 65536));
  EXPECT_EQ(totalpages, 1);
}

}  // namespace
