// The Type 1 builder (build.h). The font it writes has the usual layout:
// the clear-text keys and the encoding, the private dictionary with the
// Subrs array, the CharStrings dictionary, "mark currentfile closefile",
// and a trailer of 512 zeros before "cleartomark". Everything in it is
// fixed by the description, so that a build is reproducible byte for byte.
#include "tools/vykt1/build.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "libpdf/t1cipher.h"

namespace vykt1 {

namespace {

// Turns a line-based description into the clear, encrypted and trailing parts of a Type 1 font.
// Statements first fill one description, and the text is written only after the last line, so
// their order across different keys does not matter. Charstrings are encoded when read but
// encrypted only when written, because the lenIV that governs them may come later. The clear text
// ends by starting eexec, and the private text, with its charstrings already encrypted, is then
// encrypted again as a whole.
struct glyph {
  std::string name, charstring;
};

// The initial values are what a font gets when no statement sets them. Numbered entries are maps,
// so a later statement replaces an earlier one and output is in rising order; glyphs are a list,
// which keeps the given order and any repeated name.
struct description {
  std::string fontname = "VykTest";
  std::string bbox = "0 -250 1000 750";
  long len_iv = 4;
  bool custom_encoding = false;
  std::map<int, std::string> codes;
  std::vector<std::string> encoding_lines, clear_lines, private_lines, between_lines;
  std::map<long, std::string> subrs;  // by number
  long subr_count = -1;               // declared count; -1: highest number + 1
  long glyph_count = -1;              // declared count; -1: the glyphs given
  std::vector<glyph> glyphs;
  std::string rd = "RD", nd = "ND", np = "NP";
};

// The standard subroutines of flex (0-2) and hint replacement (3).
const char* const standard_subrs[4] = {
    "3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
    "0 2 callothersubr return", "return"};

bool whole_number(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end;
  *v = std::strtol(s.c_str(), &end, 10);
  // The whole string must be used up, so `12x` fails. *v is written even then, and callers look at
  // it only after true.
  return *end == 0;
}

// One statement into d; false with the reason in *error.
bool statement(const std::string& line, description* d, std::string* error) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::string rest;
  // Takes the rest of the line with its inner blanks, as charstrings and raw lines need. When
  // nothing follows the word, rest stays empty.
  std::getline(in >> std::ws, rest);
  long v;
  auto number = [&](long lo, long hi) {
    if (whole_number(rest, &v) && v >= lo && v <= hi) return true;
    *error = word + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  };
  // An empty value fails this condition and falls through the chain to the unknown statement
  // message.
  if (word == "fontname" && !rest.empty()) {
    d->fontname = rest;
  } else if (word == "fontbbox" && !rest.empty()) {
    d->bbox = rest;
  } else if (word == "lenIV") {
    // -1 asks for charstrings that are not encrypted; 0 and above is the number of lead bytes.
    if (!number(-1, 64)) return false;
    d->len_iv = v;
  } else if (word == "encoding" && (rest == "standard" || rest == "custom")) {
    d->custom_encoding = rest == "custom";
  } else if (word == "code") {
    std::istringstream r(rest);
    std::string code, name;
    r >> code >> name;
    if (!whole_number(code, &v) || v < 0 || v > 255 || name.empty()) {
      *error = "code needs a code 0-255 and a glyph name";
      return false;
    }
    d->codes[static_cast<int>(v)] = name;
  } else if (word == "encline" || word == "clear" || word == "private" || word == "between") {
    auto& lines = word == "encline" ? d->encoding_lines : word == "clear" ? d->clear_lines
                  : word == "private" ? d->private_lines : d->between_lines;
    // Raw lines are kept unexamined and in order, so a description can put in text that the
    // builder would not write itself.
    lines.push_back(rest);
  } else if (word == "subrs" && rest == "standard") {
    for (int k = 0; k < 4; k++)
      if (!encode_charstring(standard_subrs[k], &d->subrs[k], error)) return false;
  } else if (word == "subrcount" || word == "glyphcount") {
    if (!number(0, 65535)) return false;
    (word == "subrcount" ? d->subr_count : d->glyph_count) = v;
  } else if (word == "readstring" && rest == "-|") {
    // The three names change together, since the definitions and each use of them are written from
    // these fields.
    d->rd = "-|", d->nd = "|-", d->np = "|";
  } else if (word == "subr" || word == "glyph") {
    // Without a colon, head is the whole rest; the test below refuses that case before colon + 1
    // is used.
    size_t colon = rest.find(':');
    std::string head = rest.substr(0, colon);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    if (colon == std::string::npos || head.empty() || head.find(' ') != std::string::npos) {
      *error = word + " needs a " + (word == "subr" ? "number" : "name") + ", a colon and its charstring";
      return false;
    }
    std::string bytes;
    // Encoding writes to a local string, so a charstring that fails leaves no entry behind.
    if (!encode_charstring(rest.substr(colon + 1), &bytes, error)) return false;
    if (word == "glyph") {
      d->glyphs.push_back({head, bytes});
    } else {
      if (!whole_number(head, &v) || v < 0 || v > 65535) {
        *error = "a subroutine number is 0 to 65535";
        return false;
      }
      d->subrs[v] = bytes;
    }
  } else {
    *error = "unknown statement `" + line + "'";
    return false;
  }
  return true;
}

std::string encrypted_charstring(const description& d, const std::string& bytes) {
  // The lead bytes are zeros, which keeps the output the same from build to build. They count in
  // the length written before the charstring: 5 bytes with lenIV 4 are given as 9.
  std::string plain = d.len_iv < 0 ? bytes : std::string(static_cast<size_t>(d.len_iv), '\0') + bytes;
  return d.len_iv < 0 ? plain : encrypt(plain, t1_charstring_key);
}

std::string clear_text(const description& d) {
  std::string s = "%!FontType1-1.0: " + d.fontname + " 001.000\n" + "%%Creator: vykt1\n" +
                  "11 dict begin\n/FontInfo 5 dict dup begin\n/version (001.000) readonly def\n" +
                  "/FullName (" + d.fontname + ") readonly def\n/FamilyName (" + d.fontname +
                  ") readonly def\n/ItalicAngle 0 def\n/isFixedPitch false def\nend readonly def\n" +
                  "/FontName /" + d.fontname + " def\n/PaintType 0 def\n/FontType 1 def\n" +
                  "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {" + d.bbox + "} readonly def\n";
  // These lines follow the built-in keys, so a `def` here overrides an earlier one of the same
  // name.
  for (const std::string& l : d.clear_lines) s += l + "\n";
  // With the standard encoding the function ends here, and any code or encline statements have no
  // effect.
  if (!d.custom_encoding) return s + "/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n";
  // All 256 places are set to .notdef first, so codes without a statement are still defined. Raw
  // encoding lines come after the listed codes and can override them.
  s += "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n";
  for (const auto& [code, name] : d.codes) s += "dup " + std::to_string(code) + " /" + name + " put\n";
  for (const std::string& l : d.encoding_lines) s += l + "\n";
  return s + "readonly def\ncurrentdict end\ncurrentfile eexec\n";
}

std::string private_text(const description& d) {
  std::string s = "dup /Private 9 dict dup begin\n/" + d.rd + " {string currentfile exch readstring pop} executeonly def\n" +
                  "/" + d.nd + " {noaccess def} executeonly def\n/" + d.np + " {noaccess put} executeonly def\n" +
                  "/MinFeature {16 16} def\n/password 5839 def\n/BlueValues [-20 0 700 720] def\n";
  // 4 is the format's default, so the key is written only for another value.
  if (d.len_iv != 4) s += "/lenIV " + std::to_string(d.len_iv) + " def\n";
  for (const std::string& l : d.private_lines) s += l + "\n";
  s += "/OtherSubrs [{} {} {} {}] " + d.nd + "\n";
  // A declared count writes the array even without subroutines; with neither, Subrs is left out.
  if (!d.subrs.empty() || d.subr_count >= 0) {
    // Subroutines 0 and 5 alone give a count of 6. A declared count is written as it is, even if
    // it disagrees. The map is not empty when rbegin() is used, since the condition above then
    // held through it.
    long count = d.subr_count >= 0 ? d.subr_count : d.subrs.rbegin()->first + 1;
    s += "/Subrs " + std::to_string(count) + " array\n";
    for (const auto& [n, bytes] : d.subrs) {
      std::string cs = encrypted_charstring(d, bytes);
      // Exactly one blank may stand between the reading operator and the bytes: readstring takes
      // the given number of bytes from right after it.
      s += "dup " + std::to_string(n) + " " + std::to_string(cs.size()) + " " + d.rd + " " + cs + " " + d.np + "\n";
    }
    s += d.nd + "\n";
  }
  for (const std::string& l : d.between_lines) s += l + "\n";
  size_t count = d.glyph_count >= 0 ? static_cast<size_t>(d.glyph_count) : d.glyphs.size();
  // `2 index` fetches the font dictionary from beneath the Private name and dictionary, so that
  // CharStrings goes into the font and not into Private.
  s += "2 index /CharStrings " + std::to_string(count) + " dict dup begin\n";
  for (const glyph& g : d.glyphs) {
    std::string cs = encrypted_charstring(d, g.charstring);
    s += "/" + g.name + " " + std::to_string(cs.size()) + " " + d.rd + " " + cs + " " + d.nd + "\n";
  }
  // Undoes the stack in order: two `end`s close CharStrings and Private, the first `put` stores
  // CharStrings and the second stores Private.
  return s + "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n" +
         "mark currentfile closefile\n";
}

}  // namespace

bool build_font(const std::string& text, font_parts* out, std::string* error) {
  description d;
  std::istringstream in(text);
  std::string line;
  // The number rises for skipped blank and comment lines too, so messages match the line in the
  // text.
  for (int number = 1; std::getline(in, line); number++) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (!statement(line.substr(first), &d, error)) {
      *error = "line " + std::to_string(number) + ": " + *error;
      return false;
    }
  }
  // *out is reset only after this test, so a failed build leaves the caller's parts as they were.
  if (d.glyphs.empty()) {
    *error = "a font needs at least one glyph";
    return false;
  }
  *out = font_parts();
  out->clear = clear_text(d);
  // The four leading bytes are chosen so that their cipher bytes are no
  // hexadecimal digits: a binary file is then never taken for hexadecimal.
  std::string lead;
  uint16_t key = t1_eexec_key;
  for (int i = 0; i < 4; i++) {
    uint8_t cipher = static_cast<uint8_t>(0xf0 + i);
    // The cipher is an exclusive or with the key's high byte, so the same operation yields the
    // plain byte that will encrypt to 0xf0 + i.
    lead += static_cast<char>(cipher ^ (key >> 8));
    // The key depends on the cipher bytes before it, so it must be moved on before the next lead
    // byte is worked out.
    t1_encrypt_byte(static_cast<uint8_t>(lead.back()), &key);
  }
  // Encryption starts again from the initial key over the same lead, so the output opens with f0
  // f1 f2 f3.
  out->cipher = encrypt(lead + private_text(d), t1_eexec_key);
  out->trailer.clear();
  // Eight lines of 64 make the 512 zeros.
  for (int i = 0; i < 8; i++) out->trailer += std::string(64, '0') + "\n";
  out->trailer += "cleartomark\n";
  return true;
}

}  // namespace vykt1
