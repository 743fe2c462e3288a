// vykt1: charstring text both ways, build -> dump, the forms of a font
// file converted into each other with the same decrypted content (our
// builder fonts and the URW fonts), damaged files, and fonts in a PDF.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "libpdf/t1cipher.h"
#include "tools/vykt1/build.h"
#include "tools/vykt1/dump.h"
#include "tools/vykt1/t1file.h"

using namespace vykt1;

namespace {

// Checks the library in memory: fonts are built from short descriptions, then dumped, converted,
// cut short or placed in a PDF made on the spot. Charstring bytes are compared with values written
// out here, while the form tests compare what is read back with the parts they started from. Only
// the test of the URW fonts reads font files from disk, and it is skipped when they are not
// installed.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

font_parts built(const std::string& desc) {
  font_parts f;
  std::string error;
  // An ASSERT macro cannot be used in a function that returns a value, so a failed build is
  // recorded and the test goes on with whatever f holds.
  EXPECT_TRUE(build_font(desc, &f, &error)) << error;
  return f;
}

// lenIV 2 differs from the default of 4, so the dump comes out right only if it reads the key from
// the font. The standard subrs take numbers 0 to 3, which is why the font's own starts at 4.
const char* const small_font =
    "fontname Small\n"
    "lenIV 2\n"
    "# a comment\n"
    "subrs standard\n"
    "subr 4: 400 0 rlineto return\n"
    "glyph .notdef: 0 500 hsbw endchar\n"
    "glyph A: 0 500 hsbw 50 0 rmoveto 4 callsubr 0 600 rlineto closepath endchar\n";

TEST(Vykt1Charstring, TextAndBytesBothWays) {
  // The numbers sit on both sides of the form limits: 107 is the last one-byte value, 108 to 1131
  // take two bytes and 1132 takes five. Rows with zero bytes give their length, since a string
  // made from a plain literal would stop at the first zero.
  struct row {
    std::string text, bytes;
  } rows[] = {
      {"0 -107 107", "\x8b\x20\xf6"},
      {"108 1131 -108 -1131", std::string("\xf7\x00\xfa\xff\xfb\x00\xfe\xff", 8)},
      {"1132 -1132", std::string("\xff\x00\x00\x04\x6c\xff\xff\xff\xfb\x94", 10)},
      {"int:5", std::string("\xff\x00\x00\x00\x05", 5)},
      {"hsbw endchar seac callothersubr pop setcurrentpoint", "\x0d\x0e\x0c\x06\x0c\x10\x0c\x11\x0c\x21"},
      {"cmd:2 esc:40 byte:250", "\x02\x0c\x28\xfa"},
  };
  for (const row& r : rows) {
    std::string bytes, error;
    ASSERT_TRUE(encode_charstring(r.text, &bytes, &error)) << error;
    EXPECT_EQ(bytes, r.bytes) << r.text;
    // "byte:250" comes back as written only because it is last; with another byte after it, 250
    // would begin a two-byte number.
    EXPECT_EQ(decode_charstring(bytes), r.text);
  }
  std::string bytes, error;
  EXPECT_FALSE(encode_charstring("1 frob", &bytes, &error));
  EXPECT_EQ(error, "unknown charstring word `frob'");
  // One-byte commands end at 31, so this word fits no prefixed form and no name.
  EXPECT_FALSE(encode_charstring("cmd:32", &bytes, &error));
  EXPECT_EQ(decode_charstring("\x0c"), "byte:12");  // cut off by the end
}

TEST(Vykt1Build, DumpListsTheCharstringsAsDescribed) {
  font_parts f = built(small_font);
  EXPECT_NE(f.clear.find("/FontName /Small def\n"), std::string::npos);
  EXPECT_NE(f.clear.find("/Encoding StandardEncoding def\n"), std::string::npos);
  // "currentfile eexec" and its line end are 18 characters, so this checks that nothing follows
  // them in the clear part. The 27 below does the same for the closing line of the private part.
  EXPECT_EQ(f.clear.substr(f.clear.size() - 18), "currentfile eexec\n");
  std::string plain = decrypt(f.cipher, t1_eexec_key);
  EXPECT_NE(plain.find("/lenIV 2 def\n"), std::string::npos);
  EXPECT_NE(plain.find("/Subrs 5 array\n"), std::string::npos);
  EXPECT_NE(plain.find("/CharStrings 2 dict dup begin\n"), std::string::npos);
  EXPECT_EQ(plain.substr(plain.size() - 27), "mark currentfile closefile\n");
  std::string zeros;
  // Eight lines of 65 bytes are 520, and "cleartomark" with its line end adds 12: the 532 bytes
  // and 512 zeros expected in the dump below.
  for (int i = 0; i < 8; i++) zeros += std::string(64, '0') + "\n";
  EXPECT_EQ(f.trailer, zeros + "cleartomark\n");
  // the four leading cipher bytes are no hexadecimal digits
  for (int i = 0; i < 4; i++) EXPECT_FALSE(std::isxdigit(static_cast<unsigned char>(f.cipher[i])));

  // The two leading blanks and the closing line end make most of these match whole lines of the
  // dump, not parts of longer ones.
  std::string dump = dump_font(f);
  for (const char* line : {"  /FontName /Small def\n", "  /lenIV 2 def\n",
                           "  subr 0: 3 0 callothersubr pop pop setcurrentpoint return\n",
                           "  subr 3: return\n", "  subr 4: 400 0 rlineto return\n",
                           "  glyph .notdef: 0 500 hsbw endchar\n",
                           "  glyph A: 0 500 hsbw 50 0 rmoveto 4 callsubr 0 600 rlineto closepath endchar\n",
                           "trailer (532 bytes, 512 zeros):\n  cleartomark\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump;

  // a custom encoding and the other readstring names
  font_parts g = built("encoding custom\ncode 65 A\nencline dup dup 66 exch 65 get put\nreadstring -|\n"
                       "glyph A: 0 500 hsbw endchar\n");
  EXPECT_NE(g.clear.find("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\n"
                         "dup dup 66 exch 65 get put\nreadonly def\n"),
            std::string::npos);
  // The 9 is 4 lead bytes, as no lenIV is given, plus 5 for the charstring: one for 0, two for 500
  // and one for each command.
  EXPECT_NE(decrypt(g.cipher, t1_eexec_key).find("/A 9 -| "), std::string::npos);
  EXPECT_NE(dump_font(g).find("  glyph A: 0 500 hsbw endchar\n"), std::string::npos);
}

TEST(Vykt1Build, BadDescriptionsNameTheLine) {
  struct row {
    std::string desc, error;
  } rows[] = {
      {"glyph A: 0 hsbw frob\n", "line 1: unknown charstring word `frob'"},
      {"\nlenIV x\nglyph A: endchar\n", "line 2: lenIV needs a number from -1 to 64"},
      {"subr 1 return\n", "line 1: subr needs a number, a colon and its charstring"},
      {"code 300 A\n", "line 1: code needs a code 0-255 and a glyph name"},
      {"fontsize 10\n", "line 1: unknown statement `fontsize 10'"},
      {"fontname X\n", "a font needs at least one glyph"},
  };
  for (const row& r : rows) {
    font_parts f;
    std::string error;
    EXPECT_FALSE(build_font(r.desc, &f, &error)) << r.desc;
    EXPECT_EQ(error, r.error);
  }
}

TEST(Vykt1Forms, EveryFormReadsBackTheSameParts) {
  font_parts f = built(small_font);
  for (form how : {form::pfb, form::pfa, form::binary}) {
    font_parts back;
    std::string error;
    ASSERT_TRUE(read_font(write_font(f, how), &back, &error)) << error;
    EXPECT_EQ(back.clear, f.clear);
    // The cipher itself can be compared, not just its plain text, because writing a form does not
    // encrypt again.
    EXPECT_EQ(back.cipher, f.cipher);
    EXPECT_EQ(back.trailer, f.trailer);
  }
  EXPECT_EQ(form_of_name("x.pfb"), form::pfb);
  EXPECT_EQ(form_of_name("x.pfa"), form::pfa);
  EXPECT_EQ(form_of_name("x.t1"), form::binary);
  // the PFA holds 64 hexadecimal digits a line
  std::string pfa = write_font(f, form::pfa);
  // Adding the 6 characters of "eexec" and its line end puts at on the first digit, so the
  // distance to the next line end is the length of a full line.
  size_t at = pfa.find("eexec\n") + 6;
  EXPECT_EQ(pfa.find('\n', at) - at, 64u);
}

TEST(Vykt1Forms, UrwFontsConvertWithTheSameDecryptedContent) {
  const std::string t1 = std::string(VYKT1_URW_DIR) + "/NimbusRoman-Regular.t1";
  const std::string pfb = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
  if (access(t1.c_str(), R_OK) != 0) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  font_parts a, b;
  std::string error;
  ASSERT_TRUE(read_font(file_text(t1), &a, &error)) << error;
  std::string plain = decrypt(a.cipher, t1_eexec_key);
  EXPECT_NE(plain.find("/CharStrings"), std::string::npos);
  ASSERT_TRUE(read_font(write_font(a, form::pfa), &b, &error)) << error;
  EXPECT_EQ(decrypt(b.cipher, t1_eexec_key), plain);
  EXPECT_EQ(b.clear, a.clear);
  EXPECT_EQ(b.trailer, a.trailer);
  std::string dump = dump_font(a);
  EXPECT_NE(dump.find("  /FontName /NimbusRoman-Regular def\n"), std::string::npos);
  EXPECT_NE(dump.find("\n  glyph A: "), std::string::npos);
  EXPECT_NE(dump.find("\n  subr 0: "), std::string::npos);
  // The PFB copy is optional: without it the checks made so far stand and the test ends here.
  if (access(pfb.c_str(), R_OK) != 0) return;
  font_parts c;
  ASSERT_TRUE(read_font(file_text(pfb), &c, &error)) << error;
  // the same but for the four leading bytes
  std::string other = dump_font(c);
  // Starting at the /Private line leaves out the clear text, the byte counts and the line with the
  // lead bytes, which may differ between the two files.
  EXPECT_EQ(other.substr(other.find("\n  dup /Private")), dump.substr(dump.find("\n  dup /Private")));
}

TEST(Vykt1Forms, DamagedFilesAreRefused) {
  std::string pfb = write_font(built(small_font), form::pfb);
  std::string binary = write_font(built(small_font), form::binary);
  std::string bad_marker = pfb;
  bad_marker[0] = 'x';  // no longer a PFB: an unsegmented file without eexec
  std::string bad_type = pfb;
  // The second byte of a segment header is its type; 1, 2 and 3 are the known ones.
  bad_type[1] = 7;
  // The cuts aim at different checks: 4 bytes end inside the six-byte header, 300 end inside the
  // first segment's data, and dropping the last 2 removes the end segment. Cutting 700 from the
  // binary form takes the 532 bytes of the trailer and 168 of the cipher, and with them the
  // closing line.
  struct row {
    std::string bytes, error;
  } rows[] = {
      {pfb.substr(0, 4), "the file ends inside a segment header"},
      {pfb.substr(0, 300), "segment of"},
      {pfb.substr(0, pfb.size() - 2), "invalid PFB segment marker"},
      {bad_type, "unknown PFB segment type 7"},
      {bad_marker.substr(0, 200), "no \"currentfile eexec\""},
      {binary.substr(0, binary.size() - 700), "no \"mark currentfile closefile\" line"},
  };
  for (const row& r : rows) {
    font_parts f;
    std::string error;
    EXPECT_FALSE(read_font(r.bytes, &f, &error));
    // Some messages go on with a position or a size, so only the fixed part is looked for.
    EXPECT_NE(error.find(r.error), std::string::npos) << error;
  }
}

TEST(Vykt1Pdf, EmbeddedFontFilesAreFoundAndDumped) {
  font_parts f = built(small_font);
  std::string font = write_font(f, form::binary);
  // compressBound gives room for the worst case; compress then sets n to the real size, and the
  // string is cut to it.
  uLongf n = compressBound(font.size());
  std::string packed(n, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(font.data()),
                     font.size()),
            Z_OK);
  packed.resize(n);
  // Both streams share these lengths, since they count the bytes before packing.
  std::string lengths = " /Length1 " + std::to_string(f.clear.size()) + " /Length2 " +
                        std::to_string(f.cipher.size()) + " /Length3 " + std::to_string(f.trailer.size());
  // Object 5 holds the font unpacked with a direct /Length. Object 6 holds it packed, with its
  // length in object 7, which comes later in the file, so the reference has to be followed.
  std::string pdf = "%PDF-1.4\n5 0 obj\n<< /Length " + std::to_string(font.size()) + lengths +
                    " >>\nstream\n" + font + "\nendstream\nendobj\n" + "6 0 obj\n<< /Length 7 0 R /Filter /FlateDecode" +
                    lengths + " >>\nstream\n" + packed + "\nendstream\nendobj\n7 0 obj\n" +
                    std::to_string(packed.size()) + "\nendobj\n";
  std::string out, error;
  ASSERT_TRUE(dump_pdf(pdf, &out, &error)) << error;
  size_t second = out.find("font file 2: ");
  ASSERT_NE(second, std::string::npos) << out;
  // "font file 1" is 11 characters. With the number exchanged, the second dump has to equal the
  // first, CRC-32 included, which shows that packing makes no difference.
  EXPECT_EQ(out.substr(0, second), "font file 1" + out.substr(second + 11));
  EXPECT_NE(out.find("  glyph A: 0 500 hsbw"), std::string::npos);
  EXPECT_FALSE(dump_pdf("%PDF-1.4\n", &out, &error));
  EXPECT_EQ(error, "no embedded Type 1 font file");
}

}  // namespace
