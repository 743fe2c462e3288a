// Importing an AFM file: the font at a design size of 10pt, its glyphs
// placed by our own encoding (the printable ASCII codes as they are, the
// f-ligatures, quotes and dashes at fixed low codes, Latin-1 letters in the
// upper half), metrics from the character metrics (AFM units are
// thousandths of the size), kerns from the kerning pairs and the
// f-ligatures where the font has their glyphs. A font with an encoding of
// its own (a symbol font) keeps its codes.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/vykfont/afm.h"

namespace vykfont {

namespace {

// Our text encoding: code -> glyph name ("" = unused).
std::array<std::string, 256> text_encoding() {
  // Codes that none of the loops below fill stay empty, for example 0, 8 to 15 and 127 to 160, and
  // import_afm passes over them.
  std::array<std::string, 256> e;
  const char* ascii[] = {
      "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
      "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
      "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon",
      "semicolon", "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G",
      "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
      "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b",
      "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
      "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde"};
  // The list starts at code 32, so code 65 takes ascii[33], the name A. It must keep exactly 95
  // names in code order, or each later letter shifts.
  for (int c = 32; c <= 126; ++c) e[static_cast<size_t>(c)] = ascii[c - 32];
  const std::pair<int, const char*> low[] = {
      {1, "ff"}, {2, "fi"}, {3, "fl"}, {4, "ffi"}, {5, "ffl"}, {6, "dotlessi"}, {7, "dotlessj"},
      {16, "quoteleft"}, {17, "quoteright"}, {18, "quotedblleft"}, {19, "quotedblright"},
      {20, "endash"}, {21, "emdash"}, {22, "bullet"}, {23, "dagger"}, {24, "daggerdbl"},
      {25, "ellipsis"}, {26, "quotesinglbase"}, {27, "quotedblbase"}, {28, "guilsinglleft"},
      {29, "guilsinglright"}, {30, "perthousand"}, {31, "trademark"}};
  for (const auto& [c, n] : low) e[static_cast<size_t>(c)] = n;
  const char* latin1[] = {
      "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
      "copyright", "ordfeminine", "guillemotleft", "logicalnot", "", "registered", "macron",
      "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
      "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
      "onehalf", "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde",
      "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis",
      "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute",
      "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute",
      "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute",
      "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
      "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde",
      "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave",
      "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};
  // The same offset scheme from 161 on: code 233 takes latin1[72], eacute.
  for (int c = 161; c <= 255; ++c) e[static_cast<size_t>(c)] = latin1[c - 161];
  return e;
}

// One character metrics line, in AFM units. A field the line does not give keeps its default, so a
// glyph without a code stays at -1.
struct glyph {
  int code = -1;  // the AFM's own code
  double wx = 0, llx = 0, lly = 0, urx = 0, ury = 0;
};

// What read_afm keeps of the file, still unscaled and keyed by glyph name. Codes are settled only
// in import_afm, once the encoding is known.
struct afm_font {
  std::string name;
  std::string encoding_scheme;
  double italic_angle = 0, xheight = 0;
  bool fixed_pitch = false;
  std::map<std::string, glyph> glyphs;
  // Left glyph, right glyph and amount, in file order. Names are held because a pair may mention
  // glyphs that get no code.
  std::vector<std::tuple<std::string, std::string, double>> kerns;
};

// Dispatches on the first word of each line and passes over keywords it does not know. It fails
// when the file cannot be opened, or when no font name or no named glyph was found by its end.
bool read_afm(const std::string& path, afm_font& f, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  bool in_metrics = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "FontName") s >> f.name;
    else if (key == "EncodingScheme") s >> f.encoding_scheme;
    else if (key == "ItalicAngle") s >> f.italic_angle;
    else if (key == "XHeight") s >> f.xheight;
    else if (key == "IsFixedPitch") { std::string v; s >> v; f.fixed_pitch = v == "true"; }
    else if (key == "StartCharMetrics") in_metrics = true;
    else if (key == "EndCharMetrics") in_metrics = false;
    else if (key == "KPX") {
      std::string a, b;
      double v = 0;
      s >> a >> b >> v;
      f.kerns.emplace_back(a, b, v);
    } else if (in_metrics && key == "C") {
      glyph g;
      std::string name;
      s >> g.code;
      // Fields "KEY values ;" follow.
      std::string item;
      // The code has been read by now, so the rest is cut at semicolons: "C 65 ; WX 722 ; N A ;"
      // leaves "WX 722" and "N A", each read on its own in whatever order they come.
      std::istringstream rest(line.substr(line.find(';') + 1));
      while (std::getline(rest, item, ';')) {
        std::istringstream fs(item);
        std::string k;
        fs >> k;
        if (k == "WX") fs >> g.wx;
        else if (k == "N") fs >> name;
        else if (k == "B") fs >> g.llx >> g.lly >> g.urx >> g.ury;
      }
      // The map key is the name, so a nameless line is dropped and a repeated name keeps its last
      // line.
      if (!name.empty()) f.glyphs[name] = g;
    }
  }
  if (f.name.empty() || f.glyphs.empty()) {
    error = path + " has no font name or no character metrics";
    return false;
  }
  return true;
}

}  // namespace

bool import_afm(const std::string& path, imported_font& out, std::string& error, int expand) {
  afm_font afm;
  if (!read_afm(path, afm, error)) return false;
  // An expand of 20 gives 1.02, making a 500 unit width 510. Heights and depths are never
  // multiplied by it.
  const double x = (1000.0 + expand) / 1000.0;  // horizontal factor
  out.ps_name = afm.name;
  std::array<std::string, 256> enc;
  // Here the glyphs' own codes fill the table and those outside 0..255 are left out. Should two
  // glyphs claim one code, the later name in map order takes it.
  if (afm.encoding_scheme == "FontSpecific") {
    for (const auto& [n, g] : afm.glyphs)
      if (g.code >= 0 && g.code < 256) enc[static_cast<size_t>(g.code)] = n;
  } else {
    enc = text_encoding();
  }
  std::map<std::string, int> code_of;
  font_spec& font = out.font;
  font.design_size = 10 * fix_one;
  // A face leaning right has a negative ItalicAngle, hence the minus: -12 degrees becomes a slant
  // of about 0.21.
  const double slant = -std::tan(afm.italic_angle * M_PI / 180.0);
  for (int c = 0; c < 256; ++c) {
    const std::string& n = enc[static_cast<size_t>(c)];
    const auto it = afm.glyphs.find(n);
    if (n.empty() || it == afm.glyphs.end()) {
      // Names the font lacks are cleared, so that the encoding handed back lists just the codes
      // that also have metrics.
      if (!n.empty() && afm.encoding_scheme != "FontSpecific") enc[static_cast<size_t>(c)] = "";
      continue;
    }
    const glyph& g = it->second;
    char_spec ch;
    ch.width = fix_of_thousandths(g.wx * x);
    // Height and depth are measured from the baseline and cannot go below 0: a box from -217 to
    // 683 gives depth 217 and height 683, while one wholly above the baseline has depth 0.
    ch.height = fix_of_thousandths(std::max(0.0, g.ury));
    ch.depth = fix_of_thousandths(std::max(0.0, -g.lly));
    // The italic correction is how far the box sticks out past the advance width: urx 540 with wx
    // 500 gives 40. Upright fonts keep the default.
    if (afm.italic_angle != 0) ch.italic = fix_of_thousandths(std::max(0.0, g.urx - g.wx) * x);
    font.chars[static_cast<size_t>(c)] = ch;
    code_of.emplace(n, c);
  }
  out.encoding = enc;
  // Ligatures where the glyphs are there (never in a fixed-pitch font), then kerns.
  auto has = [&](const char* n) { return code_of.count(n) > 0; };
  // Appends to the program of a the plain ligature (operation 0) that replaces a and b by r. All
  // three glyphs need a code, which also guarantees that the character entry dereferenced here is
  // set.
  auto lig = [&](const char* a, const char* b, const char* r) {
    if (afm.fixed_pitch || !has(a) || !has(b) || !has(r)) return;
    font.chars[static_cast<size_t>(code_of[a])]->program.push_back({code_of[b], false, 0, code_of[r], 0});
  };
  lig("f", "f", "ff");
  lig("f", "i", "fi");
  lig("f", "l", "fl");
  // Three-letter ligatures are built in two steps: f f has already become ff, which then meets the
  // i.
  lig("ff", "i", "ffi");
  lig("ff", "l", "ffl");
  for (const auto& [a, b, v] : afm.kerns) {
    // Kerns come after the ligatures in each program, and the first instruction matching the next
    // character wins, so f i stays a ligature even if the font also kerns that pair.
    if (!code_of.count(a) || !code_of.count(b) || v == 0) continue;
    font.chars[static_cast<size_t>(code_of[a])]->program.push_back({code_of[b], true, 0, 0, fix_of_thousandths(v * x)});
  }
  const double space = (has("space") ? afm.glyphs["space"].wx : 250) * x;
  const double quad = 1000 * x;
  // Without an XHeight the top of the letter x serves, and without that letter 0.
  const double xheight = afm.xheight > 0 ? afm.xheight : has("x") ? afm.glyphs["x"].ury : 0;
  // The order is fixed by the format: slant, space, stretch, shrink, x-height, quad, extra space.
  // Slant is a plain ratio and so is scaled by fix_one directly. A space of 250 gives stretch 125
  // and shrink 83.3; a fixed-pitch font gets neither, and a full space as its extra space.
  font.params = {static_cast<fixword>(std::lround(slant * x * fix_one)),
                 fix_of_thousandths(space),
                 fix_of_thousandths(afm.fixed_pitch ? 0 : space / 2),
                 fix_of_thousandths(afm.fixed_pitch ? 0 : space / 3),
                 fix_of_thousandths(xheight),
                 fix_of_thousandths(quad),
                 fix_of_thousandths(afm.fixed_pitch ? space : space / 3)};
  return true;
}

// Writes all 256 slots, eight to a line, since a name's position in the array is its character
// code. An unused slot must therefore still be written, as .notdef.
std::string encoding_file(const std::string& encname, const std::array<std::string, 256>& enc) {
  std::string s = "% Encoding of the font's glyphs by character code, written by vykfont import.\n";
  s += "/" + encname + " [\n";
  for (int c = 0; c < 256; ++c) {
    const std::string& n = enc[static_cast<size_t>(c)];
    s += "/" + (n.empty() ? std::string(".notdef") : n) + ((c % 8 == 7) ? "\n" : " ");
  }
  s += "] def\n";
  return s;
}

}  // namespace vykfont
