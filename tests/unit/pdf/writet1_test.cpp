// The Type 1 reader and subsetter on the URW fonts: the ciphers, whole
// embedding from the binary file and from PFB and PFA forms of it, slant
// and extend, the built-in encoding, subsets that real readers accept, and
// damaged files ending with the library's message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "fixtures/type1_fixture.h"

using namespace type1_fixture;

namespace {

const std::string urw = "/usr/share/fonts/type1/urw-base35/";
// Built from urw, which must stay defined above it: constants in one source file are initialized
// in order of definition.
const std::string roman = urw + "NimbusRoman-Regular.t1";

std::string decrypt(const std::string& s, uint16_t key) { return vykt1::decrypt(s, key); }
std::string encrypt(const std::string& s, uint16_t key) { return vykt1::encrypt(s, key); }
std::string make_pfb(const sections& f) { return font_file(f, vykt1::form::pfb); }
std::string make_pfa(const sections& f) { return font_file(f, vykt1::form::pfa); }
// entries works on a whole sections value, so the private part is wrapped between an empty clear
// part and an empty trailer.
std::vector<std::string> glyph_names(const std::string& plain) { return entries({"", plain, ""}, "glyph"); }

class Type1 : public Type1Test {
 protected:
  void SetUp() override {
    // A skip in SetUp returns at once and keeps the test body from running, so no test here has to
    // check for the font itself.
    if (access(roman.c_str(), R_OK) != 0) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    Type1Test::SetUp();
  }
  // Slant and extend are in thousandths. Zero means no change, for extend too: it does not squeeze
  // the font to no width, and the font name gets no suffix.
  sections whole(const std::string& file, int slant = 0, int extend = 0) {
    t1_request r;
    r.file = file;
    r.slant = slant;
    r.extend = extend;
    EXPECT_TRUE(writet1(r));
    return take_font();
  }
};

TEST(Type1Cipher, EncryptionAndDecryptionAreInverse) {
  // The bytes above 127 are there to show that the ciphers do not depend on whether char is
  // signed.
  std::string text = "dup 0 15 RD \x01\x02\xff\x80 NP\n";
  // The two starting keys of the Type 1 format: 55665 for the eexec section and 4330 for each
  // charstring.
  for (uint16_t key : {55665, 4330}) {
    std::string c = encrypt(text, key);
    EXPECT_NE(c, text);
    EXPECT_EQ(decrypt(c, key), text);
  }
  uint16_t k = 55665;  // the first step of the eexec cipher
  // A zero byte is encrypted to the high byte of the key itself: 55665 >> 8 is 217. The key goes
  // in by pointer because each step also advances it.
  EXPECT_EQ(t1_encrypt_byte(0, &k), 55665 >> 8);
}

TEST_F(Type1, WholeFontHasThreeSectionsAndTheSameBytesFromEveryForm) {
  sections t1 = whole(roman);
  EXPECT_EQ(t1.clear.substr(0, 2), "%!");
  EXPECT_NE(t1.clear.find("currentfile eexec\n"), std::string::npos);
  // The eexec section starts with four filler bytes that a reader discards. They are still part of
  // plain and come out as zeros here.
  EXPECT_EQ(t1.plain.substr(0, 4), std::string(4, '\0'));
  EXPECT_NE(t1.plain.find("/CharStrings"), std::string::npos);
  EXPECT_NE(t1.plain.find("mark currentfile closefile\n"), std::string::npos);
  EXPECT_NE(t1.trailer.find("cleartomark"), std::string::npos);
  // t1_keys is filled as a side effect of the writet1 call inside whole, so these checks must come
  // before another font is written.
  EXPECT_TRUE(t1_keys.valid[t1_key_fontname]);
  EXPECT_EQ(t1_keys.fontname, "NimbusRoman-Regular");
  EXPECT_TRUE(t1_keys.valid[t1_key_fontbbox]);
  EXPECT_TRUE(t1_keys.valid[t1_key_italicangle]);

  // Both files are rebuilt from the sections just read. Equal sections after a second reading show
  // that the container form leaves no trace in the output.
  write_file(dir + "/r.pfb", make_pfb(t1));
  write_file(dir + "/r.pfa", make_pfa(t1));
  for (const char* f : {"/r.pfb", "/r.pfa"}) {
    sections again = whole(dir + f);
    EXPECT_EQ(again.clear, t1.clear) << f;
    EXPECT_EQ(again.plain, t1.plain) << f;
    EXPECT_EQ(again.trailer, t1.trailer) << f;
  }
  // opened by name: ".pfb" before ".pfa"
  EXPECT_EQ(t1_find(dir + "/r"), dir + "/r.pfb");
  // With the first choice gone, the same name must now find the other form.
  std::remove((dir + "/r.pfb").c_str());
  EXPECT_EQ(t1_find(dir + "/r"), dir + "/r.pfa");
  EXPECT_EQ(t1_find(dir + "/none"), "");
  t1_request r;
  r.file = dir + "/none";
  // A font that cannot be found is reported by the return value. It does not end the run as a
  // damaged file does.
  EXPECT_FALSE(writet1(r));
}

TEST_F(Type1, SlantAndExtendRewriteMatrixAngleAndName) {
  sections f = whole(roman, 167, 800);
  // With extend 800 the first entry is 0.001 * 0.8 = 0.0008. The third is that times the slant of
  // 0.167, which gives 0.0001336, so the slant applies to the extended width.
  EXPECT_NE(f.clear.find("/FontMatrix [0.0008 0 0.0001336 0.001 0 0 ]"), std::string::npos) << f.clear;
  EXPECT_NE(f.clear.find("/FontName /NimbusRoman-Regular-Extend_800-Slant_167 "), std::string::npos);
  EXPECT_EQ(t1_keys.fontname, "NimbusRoman-Regular-Extend_800-Slant_167");
  EXPECT_TRUE(t1_keys.valid[t1_key_italicangle]);
  // A slant of 0.167 is an angle of about 9.48 degrees. The value is kept in whole degrees,
  // negative because the glyphs lean to the right.
  EXPECT_EQ(t1_keys.value[t1_key_italicangle], -9.0f);
}

TEST_F(Type1, BuiltInEncodingIsRead) {
  ASSERT_EQ(t1_read_enc(roman), 1);
  EXPECT_TRUE(t1_builtin_standard);
  EXPECT_EQ(t1_builtin_glyph_names['A'], "A");
  // A code above 127 tells StandardEncoding from others that agree with it on the letters: in
  // Latin-1 this code is aacute.
  EXPECT_EQ(t1_builtin_glyph_names[0xe1], "AE");
  EXPECT_EQ(t1_read_enc(dir + "/none"), 0);
  // a custom encoding with the copying forms; a bad interval is skipped
  sections f = whole(roman);
  size_t e = f.clear.find("/Encoding");
  size_t end = f.clear.find('\n', e);
  // The replaced span stops before the newline, which then ends the new "readonly def" line. Order
  // matters in the new text: 65 and 66 are set first, then 67 copies 65 and gets B, then 65..66
  // are copied to 100..101 as B and A. The last line would read 250..259, past the end of the
  // array, so code 0 stays .notdef.
  f.clear.replace(e, end - e,
                  "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                  "dup 65 /B put\ndup 66 /A put\ndup dup 67 exch 65 get put\n"
                  "dup dup 65 2 getinterval 100 exch putinterval\n"
                  "dup dup 250 10 getinterval 0 exch putinterval\nreadonly def");
  write_file(dir + "/c.pfb", make_pfb(f));
  ASSERT_EQ(t1_read_enc(dir + "/c.pfb"), 1);
  EXPECT_FALSE(t1_builtin_standard);
  EXPECT_EQ(t1_builtin_glyph_names[65], "B");
  EXPECT_EQ(t1_builtin_glyph_names[66], "A");
  EXPECT_EQ(t1_builtin_glyph_names[67], "B");
  EXPECT_EQ(t1_builtin_glyph_names[100], "B");
  EXPECT_EQ(t1_builtin_glyph_names[101], "A");
  EXPECT_EQ(t1_builtin_glyph_names[0], ".notdef");
}

TEST_F(Type1, SubsetHoldsNotdefTheUsedGlyphsAndRendersLikeTheWholeFont) {
  bool used[256] = {};
  used['A'] = used['C'] = true;
  t1_request r = subset_of(roman, used);
  ASSERT_TRUE(writet1(r));
  // The lengths and the output buffer are globals that describe the latest font only. They are
  // copied before take_font and the next writet1 so that the PDF below can be made from this
  // subset.
  int32_t l1 = t1_length1, l2 = t1_length2, l3 = t1_length3;
  std::string all(reinterpret_cast<char*>(ff_buf_tab), ff_buf_ptr);
  sections sub = take_font();
  EXPECT_EQ(t1_subset_charset(), "/A/C/.notdef");  // in the font's order
  EXPECT_EQ(glyph_names(sub.plain), (std::vector<std::string>{".notdef", "A", "C"}));
  EXPECT_NE(sub.plain.find("/CharStrings 3 "), std::string::npos);
  EXPECT_NE(sub.clear.find("/FontName /ABCDEF+NimbusRoman-Regular "), std::string::npos);
  EXPECT_NE(sub.clear.find("/Encoding StandardEncoding def\n"), std::string::npos);
  EXPECT_EQ(sub.clear.find("/Encoding", sub.clear.find("/Encoding") + 1), std::string::npos);  // once
  // An upper bound on the size shows that the unused charstrings are really gone and not just
  // missing from the count.
  EXPECT_LT(all.size(), 20000u);

  // written out in full on request
  r.write_encoding = true;
  ASSERT_TRUE(writet1(r));
  sections enc = take_font();
  EXPECT_NE(enc.clear.find("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                           "dup 65 /A put\ndup 67 /C put\nreadonly def\n"),
            std::string::npos);

  write_file(dir + "/sub.pdf", tiny_pdf("ABCDEF+NimbusRoman-Regular", all, "CACA", l1, l2, l3,
                                        " /CharSet (/A/C)"));
  t1_request w;
  w.file = roman;
  ASSERT_TRUE(writet1(w));
  std::string whole_font(reinterpret_cast<char*>(ff_buf_tab), ff_buf_ptr);
  // take_font is not used for this font, so the buffer is emptied by hand.
  ff_buf_ptr = 0;
  write_file(dir + "/whole.pdf", tiny_pdf("NimbusRoman-Regular", whole_font, "CACA", t1_length1,
                                          t1_length2, t1_length3, ""));
  // This check comes late on purpose: everything above needs no reader and is tested even where
  // poppler is missing.
  if (access("/usr/bin/pdffonts", X_OK) != 0 || access("/usr/bin/pdftoppm", X_OK) != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  std::string fonts = run("pdffonts " + dir + "/sub.pdf");
  // The two "yes" columns of pdffonts say that the font is embedded and that it is a subset, which
  // the six-letter tag before the name shows.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("ABCDEF\\+NimbusRoman-Regular +Type 1 +Builtin +yes +yes")))
      << fonts;
  std::string errs = run("pdftoppm -r 72 -png " + dir + "/sub.pdf " + dir + "/sub && pdftoppm -r 72 -png " +
                         dir + "/whole.pdf " + dir + "/whole");
  EXPECT_EQ(errs, "");
  std::string a = file_text(dir + "/sub-1.png"), b = file_text(dir + "/whole-1.png");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST_F(Type1, AllGlyphsAndExtraNamesAreMarked) {
  bool used[256] = {};
  t1_request r = subset_of(roman, used);
  // Glyphs can be asked for by name, each with a leading slash. No code is marked in used, so both
  // glyphs found below come from this list and .notdef from the subsetter.
  r.charset = "/Aacute/zero";
  ASSERT_TRUE(writet1(r));
  EXPECT_EQ(glyph_names(take_font().plain), (std::vector<std::string>{".notdef", "Aacute", "zero"}));
  r.all_glyphs = true;
  ASSERT_TRUE(writet1(r));
  EXPECT_GT(glyph_names(take_font().plain).size(), 800u);
}

// The font with the charstring that begins with head (in the CharStrings
// for a glyph, "\ndup N " for a subroutine) replaced by one of ours.
sections replace_entry(sections s, const std::string& head, const std::string& plain_cs) {
  // The second character of head tells the two kinds apart. A glyph is searched from /CharStrings
  // on, so that a key of the same name earlier in the private part cannot match. Subroutines are
  // searched from the start. The positions are not checked, so head must occur in s.
  size_t from = head[1] == '/' ? s.plain.find("/CharStrings") : 0;
  size_t a = s.plain.find(head, from);
  size_t rd = s.plain.find(" RD ", a);
  // An entry reads "head length RD bytes". The length is the word just before " RD ", so its first
  // digit follows the previous space.
  size_t num = s.plain.rfind(' ', rd - 1) + 1;
  long n = std::strtol(s.plain.c_str() + num, nullptr, 10);
  // The four zero bytes are the filler that each charstring starts with under the default lenIV of
  // 4. They count in the length: 5 bytes of commands are written as "9 RD ".
  std::string cs = encrypt(std::string(4, '\0') + plain_cs, 4330);
  // The span covers the old length, the four characters of " RD " and the n encrypted bytes, but
  // not what follows them. Both numbers must change together, as a reader takes the length on
  // trust to find the next entry.
  s.plain.replace(num, rd + 4 + static_cast<size_t>(n) - num, std::to_string(cs.size()) + " RD " + cs);
  return s;
}

// Damaged files end the run with the library's message.
class Type1Damaged : public Type1 {
 protected:
  // The message is a regular expression, so callers escape parentheses and brackets. The run
  // happens in a child process, which lets one test try several damaged files in turn.
  void expect_fatal(const std::string& data, const std::string& message, t1_mode mode = t1_embed_subset) {
    write_file(dir + "/bad.pfb", data);
    bool used[256] = {};
    used['A'] = true;
    t1_request r = subset_of(dir + "/bad.pfb", used, mode);
    // the messages go to the terminal: read them on the error stream
    EXPECT_EXIT((dup2(2, 1), writet1(r)), ::testing::ExitedWithCode(255), message);
  }
};

TEST_F(Type1Damaged, BadFilesGiveTheLibrarysError) {
  sections f = whole(roman);
  std::string pfb = make_pfb(f);
  expect_fatal(pfb.substr(0, pfb.size() / 2), "unexpected end of file");
  expect_fatal(pfb.substr(0, 200), "unexpected end of file", t1_embed_whole);
  std::string marker = pfb;
  // A PFB segment header has 6 bytes, the first of them a marker. Skipping the first header and
  // the clear text lands on the marker of the second segment.
  marker[6 + f.clear.size()] = 'x';
  expect_fatal(marker, "invalid marker");
  sections fewer = f;
  // 13 is the length of "/CharStrings " with its space, so p is at the first digit of the glyph
  // count. The font has far more than the 10 glyphs then declared.
  size_t p = fewer.plain.find("/CharStrings ") + 13;
  fewer.plain.replace(p, fewer.plain.find(' ', p) - p, "10");
  expect_fatal(make_pfb(fewer), "\\(10\\)");
  sections neg = f;
  p = neg.plain.find(" RD ", neg.plain.find("/CharStrings"));
  // Finds the length before the first charstring's " RD " in the same way as replace_entry, but
  // changes only the number and leaves the bytes alone.
  size_t q = neg.plain.rfind(' ', p - 1) + 1;
  neg.plain.replace(q, p - q, "-5");
  expect_fatal(make_pfb(neg), "negative charstring length");
  sections longline = f;
  // Goes in after the first line so that the file still starts with "%!". The line has 5002 bytes
  // with its percent sign and newline, more than the 4096 of the buffer.
  longline.clear.insert(longline.clear.find('\n') + 1, "%" + std::string(5000, 'x') + "\n");
  expect_fatal(make_pfb(longline), "buffer overflow \\[4096 bytes\\]", t1_embed_whole);
}

// Charstring faults: an invalid command leaves the glyph out; a subroutine
// calling itself and an overfull operand stack are warned about.
TEST_F(Type1Damaged, BadCharstringsAreLeftOutWithAWarning) {
  sections f = whole(roman);
  // replace glyph A's charstring with one of our own
  auto put_glyph = [&](sections s, const std::string& plain_cs) { return replace_entry(s, "\n/A ", plain_cs); };
  struct bad {
    std::string charstring, warning;
  } cases[] = {
      {"\x8b\x8b\x0d\x02\x0e", "command not valid: 2"},
      {std::string(30, '\x8b') + "\x0e", "more than 24 operands"},
      {"\x8b\x8b\x0d\x8b\x8b\x8b\x05\x0e", "than required \\(2\\)"},
  };
  bool used[256] = {};
  // C keeps its good charstring and must survive each case, which shows that only the bad glyph is
  // dropped.
  used['A'] = used['C'] = true;
  for (const bad& c : cases) {
    write_file(dir + "/bad.pfb", make_pfb(put_glyph(f, c.charstring)));
    t1_request r = subset_of(dir + "/bad.pfb", used);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(writet1(r));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(out, std::regex(c.warning))) << out;
    EXPECT_EQ(glyph_names(take_font().plain), (std::vector<std::string>{".notdef", "C"}));
  }
}

}  // namespace

namespace {

TEST_F(Type1, SeacPullsItsComponentsAndSelfCallingSubroutinesStop) {
  sections f = whole(roman);
  // C made of A and acute (StandardEncoding codes 65 and 194)
  sections seac = replace_entry(f, "\n/C ", "\x8b\x8b\x0d\x8b\x8b\x8b\xcc\xf7\x56\x0c\x06");
  // subroutine 4 (the font's last) calls itself, and A calls it
  sections loop = replace_entry(replace_entry(f, "\ndup 4 ", "\x8f\x0a\x0b"), "\n/A ",
                                "\x8b\x8b\x0d\x8f\x0a\x0e");
  // The request refers to this array and does not copy it. The changes made further down take
  // effect in the second run without a new request, so the array must live as long as r is used.
  bool used[256] = {};
  used['C'] = true;
  t1_request r = subset_of(dir + "/f.pfb", used);
  write_file(r.file, make_pfb(seac));
  ASSERT_TRUE(writet1(r));
  EXPECT_EQ(glyph_names(take_font().plain), (std::vector<std::string>{".notdef", "A", "C", "acute"}));
  // C is unmarked so that A is the only glyph asked for. Once A is refused, .notdef is all that
  // remains, and the subset is still written.
  used['C'] = false;
  used['A'] = true;
  write_file(r.file, make_pfb(loop));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(writet1(r));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("subroutines nested"), std::string::npos) << out;
  EXPECT_EQ(glyph_names(take_font().plain), (std::vector<std::string>{".notdef"}));
}

}  // namespace
