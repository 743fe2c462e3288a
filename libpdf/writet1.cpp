/*
 * Parses a Type 1 font file line by line and, as the request asks, copies it whole, copies it cut
 * down to the glyphs in use, or only collects its metric keys. writet1 and t1_read_enc set the
 * request and call open_font, which resets the reader; then getline fills the shared buffer line,
 * scan_line_keys may rewrite it and putline sends it out. The encrypted part is decrypted on
 * reading and encrypted anew on writing, between start_eexec and stop_eexec. For a subset, the
 * charstrings are stored, interpreted from the used glyphs to find the subroutines and accent
 * parts they need, and written back by write_table. The state is file-wide, so one font must be
 * finished before the next is opened.
 */
#include "libpdf/writet1.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libpdf/output.h"
#include "libpdf/utils.h"
#include "vykpath/vykpath.h"

// Bytes written for the clear, the encrypted and the trailing part, each taken as a difference of
// ff_offset() values. They stay 0 when the font is not embedded.
int32_t t1_length1, t1_length2, t1_length3;
t1_font_keys t1_keys;
t1_names t1_builtin_glyph_names;
bool t1_builtin_standard;
// cur_file_name points into this string while a font is open, so it must not change between
// open_font and close_font.
std::string t1_opened_path;

// Indexed by character code: 32 entries of .notdef and 32 from "space" to "question" put "at" at
// 64 and "A" at 65. It serves both fonts that name StandardEncoding and the accent command, whose
// two components are given as codes of this table.
const char* const t1_standard_encoding[256] = {
#define N8 ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef"
    N8, N8, N8, N8,
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "braceleft", "bar", "braceright", "asciitilde", ".notdef",
    N8, N8, N8, N8,
    ".notdef", "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section",
    "currency", "quotesingle", "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl",
    ".notdef", "endash", "dagger", "daggerdbl", "periodcentered", ".notdef", "paragraph", "bullet",
    "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand", ".notdef", "questiondown",
    ".notdef", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent",
    "dieresis", ".notdef", "ring", "cedilla", ".notdef", "hungarumlaut", "ogonek", "caron",
    "emdash", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    N8,
    ".notdef", "AE", ".notdef", "ordfeminine", ".notdef", ".notdef", ".notdef", ".notdef",
    "Lslash", "Oslash", "OE", "ordmasculine", ".notdef", ".notdef", ".notdef", ".notdef",
    ".notdef", "ae", ".notdef", ".notdef", ".notdef", "dotlessi", ".notdef", ".notdef",
    "lslash", "oslash", "oe", "germandbls", ".notdef", ".notdef", ".notdef", ".notdef",
#undef N8
};

namespace {

constexpr int line_size = 4096;
constexpr int line_limit = line_size - 3;  // room for the line feed and zero byte
constexpr int stack_size = 24;
constexpr int subr_depth_limit = 10;
constexpr int command_count = 66;

// ---- the reader's state ----
std::vector<uint8_t> file_data;
size_t file_pos;
bool is_pfb;
bool hex_eexec;           // outside a PFB: the encrypted part is hexadecimal
int64_t pfb_left;         // bytes left in the current PFB segment
int eexec_state;          // 0 before, 1 inside, 2 after the encrypted part
// Running cipher states of the input and the output. Each byte changes the state for the next one,
// so no encrypted byte may be skipped or reordered without passing through its key. They are
// separate because rewritten lines make the output differ from the input.
uint16_t in_key, out_key;
// out_encrypt makes put_byte encrypt, cs_mode lets getline take binary charstrings, and scan_keys
// turns scan_line_keys on. synthetic marks a font with a second set of tables, and embedding false
// turns writing off while the same reading code runs.
bool out_encrypt, cs_mode, scan_keys, synthetic, embedding;
// Number of filler bytes at the start of each decrypted charstring; 4 unless the font has a /lenIV
// line.
int len_iv;
int last_cipher;          // the cipher byte read last
char line[line_size];
int line_len;
int cs_start, cs_len;     // the charstring data in the line (cs_len 0: none)
// Tells start_eexec that the line ended in CR, so that an LF directly behind it is still part of
// the separator and not encrypted data.
bool last_was_cr;
size_t section_start;
const t1_request* req;
// The names of the glyphs written last, each with a leading slash, in the order of the font file.
std::string charset_out;

bool at_eof() { return file_pos >= file_data.size(); }

// No more font data: the end of the file or a PFB end-of-file segment.
bool at_end() {
  // The marker test applies only between segments; inside one, a byte of 128 is plain data. A
  // marker cut off by the end of the file counts as the end too.
  if (at_eof()) return true;
  return is_pfb && pfb_left <= 0 && file_data[file_pos] == 128 &&
         (file_pos + 1 >= file_data.size() || file_data[file_pos + 1] == 3);
}

int raw_byte() {
  if (at_eof()) return -1;
  return file_data[file_pos++];
}

int pfb_byte() {
  if (!is_pfb) return raw_byte();
  // A segment starts with 128, a type byte and a four-byte length, low byte first: 16, 2, 0, 0
  // gives 16 + 2 * 256 = 528. The loop steps over segments of length zero, and the caller sees one
  // stream without the headers.
  while (pfb_left <= 0) {
    if (at_eof()) return -1;
    if (raw_byte() != 128) sorvan_fail("invalid marker");
    int type = raw_byte();
    if (type == 3 || type < 0) {
      // Moving to the end of the file makes later reads report the end as well, instead of taking
      // bytes after the end marker as font data.
      file_pos = file_data.size();
      return -1;
    }
    int64_t n = 0;
    for (int i = 0; i < 4; i++) {
      int b = raw_byte();
      if (b < 0) sorvan_fail("unexpected end of file");
      n |= static_cast<int64_t>(b) << (8 * i);
    }
    pfb_left = n;
  }
  // A segment may claim more bytes than the file has.
  if (at_eof()) return -1;
  pfb_left--;
  return raw_byte();
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The next byte of the font, decrypted inside the encrypted part.
int next_byte() {
  // Only state 1 decrypts. In the hexadecimal form two digits make one cipher byte, so "4A" is 4 *
  // 16 + 10 = 74; blanks and line ends are skipped before the first digit of a pair but not inside
  // it. A file that ends after one digit fails, as hex_value turns -1 into -1.
  if (eexec_state != 1) return pfb_byte();
  int c;
  if (!is_pfb && hex_eexec) {
    do c = raw_byte();
    while (c == '\n' || c == '\r' || c == ' ' || c == '\t');
    if (c < 0) return -1;
    int d = raw_byte();
    int h = hex_value(c), l = hex_value(d);
    if (h < 0 || l < 0) sorvan_fail("invalid hexadecimal digit in the encrypted part");
    c = h * 16 + l;
  } else {
    c = pfb_byte();
    if (c < 0) return -1;
  }
  // stop_eexec needs the cipher byte, not the decrypted one, to recognise that it has run into the
  // zeros of the trailer.
  last_cipher = c;
  return t1_decrypt_byte(static_cast<uint8_t>(c), &in_key);
}

bool line_starts(const char* s) { return std::strncmp(line, s, std::strlen(s)) == 0; }
// The search stops at the first zero byte, so it can miss text that follows binary charstring
// data. line_ends compares from the end of the line and does not depend on this.
bool line_has(const char* s) { return std::strstr(line, s) != nullptr; }
bool line_ends(const char* s) {
  int n = static_cast<int>(std::strlen(s));
  // the text before the line feed
  int end = line_len - 1;
  return end >= n && std::memcmp(line + end - n, s, static_cast<size_t>(n)) == 0;
}

void overflow() { sorvan_fail("buffer overflow [%i bytes]", line_size); }

// Reads the next line of at least two bytes into line.
void getline() {
  for (;;) {
    if (at_end()) sorvan_fail("unexpected end of file");
    line_len = 0;
    cs_len = 0;
    cs_start = 0;
    int text_from = 0;  // blanks are folded only after binary data
    last_was_cr = false;
    for (;;) {
      int c = next_byte();
      // The end of the data closes the line as a line feed would; the next call then fails on
      // at_end.
      if (c < 0) c = '\n';
      // CR counts as a line end. The LF of a CR LF pair then gives an empty line, which the test
      // for line_len <= 1 below drops.
      if (c == '\r') {
        last_was_cr = true;
        c = '\n';
      }
      if (c == '\t') c = ' ';
      // Leading blanks go and runs shrink to one, so later tests can compare fixed texts such as
      // "] readonly def". text_from moves behind a charstring so that a data byte that happens to
      // equal a blank is not taken for one.
      if (c == ' ' && (line_len == text_from || line[line_len - 1] == ' ')) continue;
      if (line_len >= line_limit) overflow();
      line[line_len++] = static_cast<char>(c);
      if (c == '\n') break;
      // Outside a PFB, encrypted data may follow the blank after "eexec" with no line end. Those
      // are 17 characters and the blank, 18 in all; reading one byte more as text would lose the
      // first cipher byte. The blank is turned into a line feed below.
      if (eexec_state == 0 && !is_pfb && c == ' ' && line_len == 18 &&
          std::memcmp(line, "currentfile eexec", 17) == 0)
        break;
      if (cs_mode && cs_len == 0 && line_len > 4 &&
          (std::memcmp(line + line_len - 4, " RD ", 4) == 0 ||
           std::memcmp(line + line_len - 4, " -| ", 4) == 0)) {
        // Steps back from the token to the start of the length. In "/A 120 RD " the line is 10
        // long, p goes from 6 to 3 and strtol reads 120; the next 120 bytes are then copied
        // unchanged, whatever their values, and the rest of the line is read as text again.
        int p = line_len - 4;
        while (p > 0 && line[p - 1] != ' ') p--;
        long n = std::strtol(line + p, nullptr, 10);
        if (n < 0) sorvan_fail("negative charstring length (%li)", n);
        // Checked before the copy, since the length comes from the font and the data must fit in
        // line.
        if (line_len + n > line_limit) overflow();
        cs_start = line_len;
        for (long i = 0; i < n; i++) {
          int b = next_byte();
          if (b < 0) sorvan_fail("unexpected end of file");
          line[line_len++] = static_cast<char>(b);
        }
        cs_len = static_cast<int>(n);
        text_from = line_len;
      }
    }
    if (line[line_len - 1] != '\n') {
      if (line_len >= line_limit) overflow();
      line[line_len++] = '\n';
    }
    // Drops one trailing blank, but never a last data byte of a charstring that looks like one.
    if (line_len >= 2 && line[line_len - 2] == ' ' && line_len - 2 >= text_from) {
      line[line_len - 2] = '\n';
      line_len--;
    }
    line[line_len] = 0;
    if (line_len <= 1) continue;
    // Switched only after the whole line was read, so decryption starts with the byte behind it.
    // The callers loop until this state is 1 and then call start_eexec.
    if (eexec_state == 0 && line_starts("currentfile eexec")) eexec_state = 1;
    return;
  }
}

void put_byte(uint8_t c) { ff_putchar(out_encrypt ? t1_encrypt_byte(c, &out_key) : c); }

void put_bytes(const char* s, size_t n) {
  // The single gate for output: with embedding false nothing is written and out_key stays
  // unchanged.
  if (!embedding) return;
  for (size_t i = 0; i < n; i++) put_byte(static_cast<uint8_t>(s[i]));
}
void put_text(const std::string& s) { put_bytes(s.data(), s.size()); }

void putline() {
  if (line_len > 1) put_bytes(line, static_cast<size_t>(line_len));
}

// ---- key scanning ----

struct key_name {
  const char* file_key;
};
// The position here is the index into t1_keys.valid and t1_keys.value, so the order must match the
// t1_key_ constants.
const key_name font_key_names[t1_key_count] = {
    {"Ascender"}, {"CapHeight"}, {"Descender"}, {"ItalicAngle"},
    {"StdVW"},    {"XHeight"},   {"FontBBox"},  {"FontName"}};

const char* skip_blanks(const char* p) {
  while (*p == ' ') p++;
  return p;
}

// Reads one number and moves *p behind it, so that calls in a row walk through an array. A missing
// number is fatal.
float read_number(const char** p) {
  const char* s = skip_blanks(*p);
  char* end;
  double v = std::strtod(s, &end);
  if (end == s) sorvan_fail("a number expected: `%s'", line);
  *p = end;
  return static_cast<float>(v);
}

// Replaces the text of line with s, which must bring its own line feed. cs_start and cs_len are
// left as they are, so this is for lines without charstring data.
void set_line(const std::string& s) {
  if (s.size() > static_cast<size_t>(line_limit)) overflow();
  std::memcpy(line, s.data(), s.size());
  line_len = static_cast<int>(s.size());
  line[line_len] = 0;
}

void modify_fontmatrix() {
  char* open = std::strchr(line, '[');
  if (open == nullptr) open = std::strchr(line, '{');
  if (open == nullptr) sorvan_fail("FontMatrix: an array expected: `%s'", line);
  char close_ch = *open == '[' ? ']' : '}';
  const char* p = open + 1;
  float a[6];
  for (float& v : a) v = read_number(&p);
  const char* close = std::strchr(p, close_ch);
  if (close == nullptr)
    sorvan_fail("FontMatrix: cannot find the corresponding character to '%c': `%s'", *open, line);
  float e = req->extend != 0 ? static_cast<float>(req->extend) / 1000.0f : 1.0f;
  float s = static_cast<float>(req->slant) / 1000.0f;
  // Extends the x direction by e and slants by s, both given in thousandths, with extend 0 meaning
  // unchanged width. With extend 850, slant 167 and the matrix 0.001 0 0 0.001 0 0, the first
  // entry becomes 0.00085, the third 0.85 * 0.167 * 0.001 = 0.00014195, and the fourth stays
  // 0.001.
  float m[6] = {e * a[0], e * a[1], e * s * a[0] + a[2], e * s * a[1] + a[3], a[4], a[5]};
  std::string out(line, static_cast<size_t>(open + 1 - line));
  char num[64];
  for (float v : m) {
    std::snprintf(num, sizeof num, "%G ", static_cast<double>(v));
    out += num;
  }
  // close points at the closing bracket, so the rest of the line is kept as it was.
  out += close;
  set_line(out);
}

void modify_italic(const char* after) {
  if (req->slant == 0) return;
  const char* p = after;
  float a = read_number(&p);
  // A slant to the right makes the angle more negative. For slant 167 and an upright font,
  // atan(0.167) is about 9.48 degrees: the line gets "-9.5" and the key value is rounded to -9.
  double angle = a - std::atan(req->slant / 1000.0) * 57.29577951308232;
  char num[64];
  std::snprintf(num, sizeof num, "%.2g", angle);
  std::string out(line, static_cast<size_t>(after - line));
  out += " ";
  out += num;
  out += p;
  set_line(out);
  t1_keys.valid[t1_key_italicangle] = true;
  t1_keys.value[t1_key_italicangle] = static_cast<float>(std::lround(angle));
}

void scan_line_keys() {
  // Works on the line just read and may rewrite it, so it must run between getline and putline.
  // read_subrs turns scan_keys off once it reaches the tables, where a line starting with a slash
  // is a glyph.
  if (!scan_keys || line[0] != '/') return;
  if (line_starts("/lenIV")) {
    len_iv = static_cast<int>(std::strtol(line + 6, nullptr, 10));
    return;
  }
  if (req->slant != 0 || req->extend != 0) {
    if (line_starts("/FontMatrix")) return modify_fontmatrix();
    if (line_starts("/ItalicAngle")) return modify_italic(line + 12);
  }
  for (int k = 0; k < t1_key_count; k++) {
    const char* key = font_key_names[k].file_key;
    size_t n = std::strlen(key);
    if (std::strncmp(line + 1, key, n) != 0) continue;
    const char* p = line + 1 + n;
    if (*p == ' ') p++;
    t1_keys.valid[k] = true;
    if (k == t1_key_fontname) {
      if (*p != '/') sorvan_fail("a name expected: `%s'", line);
      const char* q = p + 1;
      while (*q != ' ' && *q != '\n' && *q != 0) q++;
      std::string name(p + 1, static_cast<size_t>(q - p - 1));
      // The name shows the changes made to the font: Foo with extend 850 and slant 167 becomes
      // Foo-Extend_850-Slant_167.
      if (req->extend != 0) name += "-Extend_" + std::to_string(req->extend);
      if (req->slant != 0) name += "-Slant_" + std::to_string(req->slant);
      t1_keys.fontname = name;
      // The line is rewritten only if the name differs from the one in the file: a subset gets its
      // tag and a plus sign in front, a changed font its suffixes. t1_keys.fontname holds the name
      // without the tag.
      if (embedding && (req->mode == t1_embed_subset || req->extend != 0 || req->slant != 0)) {
        std::string out(line, static_cast<size_t>(p + 1 - line));
        if (req->mode == t1_embed_subset) out += req->tag + "+";
        out += name;
        out += q;
        set_line(out);
      }
    } else if (k == t1_key_fontbbox) {
      p = skip_blanks(p);
      if (*p == '[' || *p == '{') p++;
      for (float& v : t1_keys.bbox) v = read_number(&p);
    } else {
      p = skip_blanks(p);
      // StdVW is an array in the font; its first number is taken.
      if (k == t1_key_stemv && (*p == '[' || *p == '{')) p++;
      t1_keys.value[k] = read_number(&p);
    }
    return;
  }
}

void scan_and_copy() {
  getline();
  scan_line_keys();
  putline();
}

// ---- the encrypted part ----

void end_segment(bool decrypt) {
  // Leaves the current PFB segment, so that the next read starts at a marker. A single line end
  // may remain without notice; anything more is reported and skipped.
  if (!is_pfb || pfb_left <= 0) return;
  int64_t left = pfb_left;
  int c = pfb_byte();
  // Inside the encrypted part the byte left over is cipher text and must be decrypted before it
  // can be compared with a line end.
  if (decrypt && c >= 0) c = t1_decrypt_byte(static_cast<uint8_t>(c), &in_key);
  if (left == 1 && (c == '\n' || c == '\r')) return;
  sorvan_warn("%i bytes more than expected were ignored", static_cast<int>(left));
  while (pfb_left > 0 && pfb_byte() >= 0) {
  }
}

void start_eexec() {
  if (embedding) {
    // The clear part ends here. The length must be taken before the four filler bytes below, which
    // count towards the encrypted part.
    t1_length1 = static_cast<int32_t>(ff_offset() - section_start);
    section_start = ff_offset();
  }
  if (is_pfb) {
    end_segment(false);
  } else {
    // The separator after "eexec" may be CR LF; then the encrypted part is
    // hexadecimal when its first four bytes are hexadecimal digits.
    if (last_was_cr && file_pos < file_data.size() && file_data[file_pos] == '\n') file_pos++;
    size_t p = file_pos;
    while (p < file_data.size() && std::strchr(" \t\r\n", file_data[p]) != nullptr) p++;
    hex_eexec = p + 4 <= file_data.size();
    for (size_t i = 0; hex_eexec && i < 4; i++) hex_eexec = hex_value(file_data[p + i]) >= 0;
    // Blanks are skipped only for hexadecimal data. In binary data a byte that looks like a blank
    // is already cipher text and must go through the key.
    if (hex_eexec) file_pos = p;
  }
  // The encrypted part opens with four filler bytes. They are read only to advance in_key, and
  // four zeros, encrypted with a fresh out_key, take their place in the output.
  for (int i = 0; i < 4; i++)
    if (next_byte() < 0) sorvan_fail("unexpected end of file");
  out_encrypt = true;
  static const char zeros[4] = {0, 0, 0, 0};
  put_bytes(zeros, 4);
}

void stop_eexec() {
  if (embedding) {
    t1_length2 = static_cast<int32_t>(ff_offset() - section_start);
    section_start = ff_offset();
  }
  // The trailer is clear text, so encryption ends before anything else is written, including the
  // "00" below.
  out_encrypt = false;
  if (!is_pfb) {
    bool more = !at_eof();
    if (more && !hex_eexec) {
      // A binary part may end right before the clear trailer.
      uint8_t b = file_data[file_pos];
      more = b != '0' && b != '\r' && b != '\n' && b != ' ';
    }
    // Takes what is left of the line end behind "closefile". This runs while eexec_state is still
    // 1, because the byte is encrypted.
    if (more) {
      int c = next_byte();
      if (c != '\n' && c != '\r') {
        // A zero cipher byte in the hexadecimal form means that the two digits were already the
        // first zeros of the trailer, so they are written back as "00".
        if (last_cipher != 0 || !hex_eexec)
          sorvan_warn("unexpected data after eexec");
        else
          put_bytes("00", 2);
      }
    }
  } else {
    end_segment(true);
  }
  cs_mode = false;
  eexec_state = 2;
}

void copy_to_cleartomark() {
  do scan_and_copy();
  while (!line_starts("cleartomark"));
  // A closing {restore} line is optional, and getline fails at the end of the data, so at_end is
  // asked first.
  if (!synthetic && !at_end()) {
    getline();
    if (line_starts("{restore}")) putline();
  }
  if (embedding) t1_length3 = static_cast<int32_t>(ff_offset() - section_start);
}

// Reads the font file into file_data; false with a warning ending in
// consequence when it cannot be found or read.
bool open_font(const std::string& name, const char* consequence) {
  std::string path = t1_find(name);
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    sorvan_warn("cannot %s the font file %s; %s", path.empty() ? "find" : "read", name.c_str(), consequence);
    return false;
  }
  file_data.clear();
  uint8_t buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file_data.insert(file_data.end(), buf, buf + n);
  std::fclose(f);
  t1_opened_path = path;
  cur_file_name = t1_opened_path.c_str();
  file_pos = 0;
  is_pfb = !file_data.empty() && file_data[0] == 128;
  hex_eexec = false;
  pfb_left = 0;
  eexec_state = 0;
  // Both ciphers start from the same key. out_key keeps this value until start_eexec turns
  // encryption on.
  in_key = out_key = t1_eexec_key;
  out_encrypt = cs_mode = synthetic = false;
  scan_keys = true;
  len_iv = 4;
  last_cipher = 0;
  t1_keys = t1_font_keys();
  return true;
}

// Frees the file's bytes. t1_keys, the lengths and t1_opened_path stay for the caller until the
// next font is opened.
void close_font() {
  file_data.clear();
  file_data.shrink_to_fit();
  cur_file_name = nullptr;
}

// ---- the built-in encoding ----

bool is_name_end(char c) { return c == ' ' || c == '\n' || c == ']' || c == '/' || c == 0 || c == '\r'; }

void read_builtin_encoding() {
  t1_names& names = t1_builtin_glyph_names;
  // Handles three forms: a predefined encoding in one line, a literal array of names, and "dup ...
  // put" lines. In each, line holds the first line after the encoding on return, and the caller
  // has to process it.
  if (line_ends("def")) {
    char word[257];
    if (std::sscanf(line + std::strlen("/Encoding"), "%256s", word) != 1 ||
        std::strcmp(word, "StandardEncoding") != 0)
      sorvan_fail("cannot subset font (unknown predefined encoding `%s')", line + 10);
    for (int i = 0; i < 256; i++) names[i] = t1_standard_encoding[i];
    t1_builtin_standard = true;
    getline();
    return;
  }
  t1_builtin_standard = false;
  names.fill(".notdef");
  if (line_starts("/Encoding [") || line_starts("/Encoding[")) {
    const char* p = std::strchr(line, '[') + 1;
    int count = 0;
    for (;;) {
      p = skip_blanks(p);
      // The array may run over several lines, and a percent sign makes the rest of a line a
      // comment.
      if (*p == '\n' || *p == '%' || *p == 0) {
        getline();
        p = line;
        continue;
      }
      if (*p == '/') {
        const char* q = p + 1;
        while (!is_name_end(*q)) q++;
        if (count >= 256) sorvan_fail("encoding vector contains more than %i names", 256);
        names[count++] = std::string(p + 1, static_cast<size_t>(q - p - 1));
        p = q;
        continue;
      }
      if (std::strncmp(p, "] def", 5) == 0 || std::strncmp(p, "] readonly def", 14) == 0) break;
      sorvan_fail("a name or `] def' or `] readonly def' expected: `%s'", line);
    }
    getline();
    return;
  }
  getline();
  for (;;) {
    const char* p = line;
    for (;;) {
      p = skip_blanks(p);
      if (*p == '\n' || *p == 0) break;
      int a, b, c;
      char name[257];
      int used = 0;
      // %n is stored only when " put" was matched too, so used > 0 tells a full match from one
      // that stopped after the name. "dup 65 /A put" sets entry 65 to A. used is set back to 0
      // before each further pattern.
      if (std::sscanf(p, "dup %i%256s put%n", &a, name, &used) == 2 && used > 0 && name[0] == '/' &&
          a >= 0 && a < 256) {
        names[a] = name + 1;
        p += used;
      } else if (used = 0, std::sscanf(p, "dup dup %i exch %i get put%n", &a, &b, &used) == 2 &&
                 used > 0) {
        // Copies one entry: "dup dup 161 exch 10 get put" gives code 161 the name of code 10.
        if (a >= 0 && a < 256 && b >= 0 && b < 256) names[a] = names[b];
        p += used;
      } else if (used = 0,
                 std::sscanf(p, "dup dup %i %i getinterval %i exch putinterval%n", &a, &b, &c, &used) == 3 &&
                 used > 0) {
        if (a >= 0 && b >= 0 && c >= 0 && a + b <= 256 && c + b <= 256) {
          // The two ranges may overlap, so the names are read from a copy. "dup dup 161 10
          // getinterval 0 exch putinterval" copies codes 161 to 170 to codes 0 to 9.
          t1_names copy = names;
          for (int i = 0; i < b; i++) names[c + i] = copy[a + i];
        }
        p += used;
      } else {
        // The word "def" behind a blank ends the encoding; other words, such as those of the loop
        // that fills the array with .notdef, are stepped over one at a time.
        if (std::strncmp(p, "def", 3) == 0 && p > line && p[-1] == ' ' && is_name_end(p[3])) {
          getline();
          return;
        }
        while (*p != ' ' && *p != '\n' && *p != 0) p++;
      }
    }
    if (line_ends(" def") || line_ends(" readonly def")) {
      getline();
      return;
    }
    getline();
  }
}

// ---- subsetting ----

struct charstring_record {
  std::string name;
  std::string data;  // the token, the encrypted data and the rest of the line
  int cslen = 0;
  bool used = false;
  bool valid = false;
};

// What interpret checks for a command: bottom means that its operands start at the bottom of the
// stack, so their number is tested, and clear that the stack is empty afterwards.
struct command_info {
  uint8_t operands = 0;
  bool bottom = false, clear = false, valid = false;
};
command_info commands[command_count];

// One-byte commands are stored at their code, and those that follow the escape byte 12 at 32 plus
// their second byte; the highest, 32 + 33 = 65, sets the table size of 66. Codes without a row
// stay invalid.
void build_commands() {
  static bool built = false;
  if (built) return;
  built = true;
  struct row {
    int code, operands;
    bool bottom, clear;
  };
  static const row rows[] = {
      {1, 2, true, true},   {3, 2, true, true},    {4, 1, true, true},   {5, 2, true, true},
      {6, 1, true, true},   {7, 1, true, true},    {8, 6, true, true},   {9, 0, false, true},
      {10, 1, false, false}, {11, 0, false, false}, {13, 2, true, true},  {14, 0, false, true},
      {21, 2, true, true},  {22, 1, true, true},   {30, 4, true, true},  {31, 4, true, true},
      {32 + 0, 0, false, true}, {32 + 1, 6, true, true}, {32 + 2, 6, true, true},
      {32 + 6, 5, true, true},  {32 + 7, 4, true, true}, {32 + 12, 2, false, false},
      {32 + 16, 0, false, false}, {32 + 17, 0, false, false}, {32 + 33, 2, true, true}};
  for (const row& r : rows)
    commands[r.code] = {static_cast<uint8_t>(r.operands), r.bottom, r.clear, true};
}

enum { cs_hsbw = 13, cs_callsubr = 10, cs_seac = 32 + 6, cs_div = 32 + 12, cs_othersubr = 32 + 16,
       cs_pop = 32 + 17 };

std::vector<charstring_record> subrs, glyphs;
size_t glyphs_declared;
std::string subr_start, subr_end, cs_start_text, cs_end_text;
int subr_max;
size_t cs_count_pos;

int32_t stack[stack_size];
int stack_ptr;
// The value that the next pop command pushes; see the call of other subroutines in interpret.
int32_t pop_value;

charstring_record* find_glyph(const std::string& name) {
  for (charstring_record& r : glyphs)
    if (r.valid && r.name == name) return &r;
  return nullptr;
}

bool interpret(charstring_record* r, int depth);

void mark_subr(int n, int depth, bool* ok) {
  // A bad index or an empty entry is fatal, while nesting too deep only makes the glyph invalid;
  // the limit also ends a subroutine that calls itself. One already marked is interpreted again,
  // because its commands change the caller's stack.
  if (n < 0 || static_cast<size_t>(n) >= subrs.size())
    sorvan_fail("Subrs array: entry index out of range (%i)", n);
  if (!subrs[static_cast<size_t>(n)].valid) sorvan_fail("Subrs: entry `%i' is not valid", n);
  if (depth >= subr_depth_limit) {
    sorvan_warn("CharString: subroutines nested deeper than %i", subr_depth_limit);
    *ok = false;
    return;
  }
  if (!interpret(&subrs[static_cast<size_t>(n)], depth + 1)) *ok = false;
}

void mark_glyph(const std::string& name) {
  charstring_record* r = find_glyph(name);
  if (r == nullptr) {
    bool known = false;
    // A glyph that exists but was found invalid is passed over without a second warning.
    for (const charstring_record& g : glyphs) known = known || g.name == name;
    if (!known) sorvan_warn("glyph `%s' undefined", name.c_str());
    return;
  }
  // interpret sets used before it reads the data, so this test also stops accented glyphs that
  // refer to each other.
  if (r->used) return;
  stack_ptr = 0;
  if (!interpret(r, 0)) {
    // An invalid glyph is left out of the font, as write_table writes only used entries.
    // Subroutines it marked stay marked.
    r->used = false;
    r->valid = false;
  }
}

bool invalid_access(int need) {
  sorvan_warn("CharString: invalid access (%i) to stack (%i entries)", need, stack_ptr);
  return false;
}

// Interprets one charstring; false when it is invalid.
bool interpret(charstring_record* r, int depth) {
  r->used = true;
  uint16_t key = t1_charstring_key;
  // data starts with the four characters of the token and its blanks, " RD " or " -| "; the
  // encrypted bytes follow.
  const uint8_t* data = reinterpret_cast<const uint8_t*>(r->data.data()) + 4;
  std::vector<uint8_t> plain(static_cast<size_t>(r->cslen));
  for (int i = 0; i < r->cslen; i++) plain[static_cast<size_t>(i)] = t1_decrypt_byte(data[i], &key);
  // The filler bytes had to be decrypted to advance the key, but they are not commands.
  size_t i = len_iv > 0 ? static_cast<size_t>(len_iv) : 0;
  auto push = [&](int32_t v) {
    if (stack_ptr >= stack_size) {
      sorvan_warn("CharString: more than %i operands on the stack", stack_size);
      return false;
    }
    stack[stack_ptr++] = v;
    return true;
  };
  auto next = [&](int* b) {
    if (i >= plain.size()) return false;
    *b = plain[i++];
    return true;
  };
  bool ok = true;
  while (i < plain.size() && ok) {
    int b = plain[i++];
    int x;
    if (b >= 32) {
      int32_t v;
      // Numbers: 32 to 246 stand for b - 139, so 139 is 0. With a second byte of 10, 248 gives 256
      // + 10 + 108 = 374 and 252 gives -256 - 10 - 108 = -374. 255 is followed by four bytes, high
      // byte first.
      if (b <= 246) {
        v = b - 139;
      } else if (b <= 254) {
        if (!next(&x)) break;
        v = b <= 250 ? (b - 247) * 256 + x + 108 : -(b - 251) * 256 - x - 108;
      } else {
        uint32_t u = 0;
        for (int k = 0; k < 4; k++) {
          if (!next(&x)) return true;
          u = (u << 8) | static_cast<uint32_t>(x);
        }
        v = static_cast<int32_t>(u);
      }
      if (!push(v)) return false;
      continue;
    }
    int cmd = b;
    if (b == 12) {
      if (!next(&x)) break;
      cmd = 32 + x;
    }
    if (cmd >= command_count) {
      sorvan_warn("CharString: command value out of range: %i", cmd);
      return false;
    }
    const command_info& c = commands[cmd];
    if (!c.valid) {
      sorvan_warn("CharString: command not valid: %i", cmd);
      return false;
    }
    // Too few operands are fatal; too many only make this charstring invalid.
    if (c.bottom) {
      if (stack_ptr < c.operands)
        sorvan_fail("CharString: less arguments on stack (%i) than required (%i)", stack_ptr, c.operands);
      if (c.clear && stack_ptr > c.operands) {
        sorvan_warn("CharString: more operands on stack (%i) than required (%i)", stack_ptr, c.operands);
        return false;
      }
    }
    switch (cmd) {
      case cs_callsubr:
        if (stack_ptr < 1) return invalid_access(1);
        mark_subr(stack[--stack_ptr], depth, &ok);
        break;
      case cs_seac: {
        // An accented glyph is built from two others, named by their standard codes in the fourth
        // and fifth operand. The codes are copied first because mark_glyph reuses the same stack.
        int base = stack[3], accent = stack[4];
        stack_ptr = 0;
        for (int code : {base, accent})
          if (code >= 0 && code < 256) {
            // the components are glyphs of their own
            int saved_ptr = stack_ptr;
            mark_glyph(t1_standard_encoding[code]);
            stack_ptr = saved_ptr;
          }
        break;
      }
      case cs_div:
        if (stack_ptr < 2) return invalid_access(2);
        stack_ptr -= 2;
        // The quotient is not computed: two operands become one, which keeps the depth of the
        // stack right.
        stack[stack_ptr++] = 0;
        break;
      case cs_othersubr: {
        if (stack_ptr < 2) return invalid_access(2);
        // The top is the number of the other subroutine, below it its argument count. For "5 1 3"
        // the number is 3, so 5 is kept for pop, and need is 1 + 2 = 3, which empties the stack. A
        // following pop and callsubr then mark subroutine 5, which would otherwise be missing from
        // the subset.
        if (stack[stack_ptr - 1] == 3 && stack_ptr >= 3) pop_value = stack[stack_ptr - 3];
        // Computed in 64 bits, since a count near the 32-bit limit would overflow when 2 is added.
        int64_t need = static_cast<int64_t>(stack[stack_ptr - 2]) + 2;
        if (need < 2 || need > stack_ptr) return invalid_access(static_cast<int>(need));
        stack_ptr -= static_cast<int>(need);
        break;
      }
      case cs_pop:
        if (!push(pop_value)) return false;
        break;
      default:
        if (c.clear) stack_ptr = 0;
    }
  }
  return ok;
}

// Stores the charstring line in r.
void store_charstring(charstring_record* r) {
  // Starts at the blank before the token and leaves the length out, because write_table writes the
  // number or name and the length anew.
  r->data.assign(line + cs_start - 4, static_cast<size_t>(line_len - cs_start + 4));
  r->cslen = cs_len;
  r->valid = true;
  r->used = false;
}

void write_table(const std::string& start, size_t count_pos, unsigned count,
                 std::vector<charstring_record>& table, bool is_subrs, const std::string& end);

void read_subrs() {
  // the Subrs or CharStrings line itself is written with its new count
  for (;;) {
    getline();
    scan_line_keys();
    if (line_has("/CharStrings") || line_starts("/Subrs")) break;
    putline();
  }
  for (;;) {
    // Must be on before the first entry is read, or its binary data would be split up as text. On
    // return, line holds the /CharStrings line, not yet written.
    cs_mode = true;
    scan_keys = false;
    if (!line_starts("/Subrs")) return;
    long count = std::strtol(line + 7, nullptr, 10);
    if (count < 0 || count > 65536) sorvan_fail("Subrs array: bad count (%li)", count);
    if (count == 0) {
      while (!line_has("/CharStrings")) getline();
      return;
    }
    subrs.assign(static_cast<size_t>(count), charstring_record());
    subr_start.assign(line, static_cast<size_t>(line_len));
    getline();
    while (cs_len > 0 && line_starts("dup")) {
      long n = std::strtol(line + 3, nullptr, 10);
      if (n < 0 || n >= count) sorvan_fail("Subrs array: entry index out of range (%li)", n);
      store_charstring(&subrs[static_cast<size_t>(n)]);
      getline();
    }
    // The first four subroutines are the standard ones for flex and hint replacement in Type 1
    // fonts, so they are kept even when no used glyph is seen to call them.
    for (size_t k = 0; k < 4 && k < subrs.size(); k++)
      if (subrs[k].valid) subrs[k].used = true;
    subr_end.clear();
    // Up to five lines may lie between the last entry and /CharStrings. They are kept and written
    // behind the reduced table.
    for (int k = 0; k < 5; k++) {
      if (line_has("/CharStrings")) return;
      subr_end.append(line, static_cast<size_t>(line_len));
      if (subr_end.size() > static_cast<size_t>(line_limit)) overflow();
      getline();
    }
    if (line_has("/CharStrings")) return;
    // No CharStrings after the Subrs: a font built on another one, embedded
    // with all its glyphs. Its glyphs may call any subroutine, so the Subrs
    // are written whole, and so are the lines up to the CharStrings.
    for (charstring_record& r : subrs) r.used = r.valid;
    write_table(subr_start, 7, static_cast<unsigned>(subrs.size()), subrs, true, subr_end);
    subr_start.clear();
    subr_end.clear();
    cs_mode = false;
    synthetic = true;
    while (!line_has("/CharStrings") && !line_starts("/Subrs")) {
      putline();
      getline();
    }
  }
}

void write_table(const std::string& start, size_t count_pos, unsigned count,
                 std::vector<charstring_record>& table, bool is_subrs, const std::string& end) {
  // Replaces the old count: "/Subrs 43 array" with count_pos 7 and count 12 becomes "/Subrs 12
  // array".
  size_t digits = count_pos;
  while (digits < start.size() && start[digits] >= '0' && start[digits] <= '9') digits++;
  put_text(start.substr(0, count_pos) + std::to_string(count) + start.substr(digits));
  for (size_t k = 0; k < table.size(); k++) {
    charstring_record& r = table[k];
    // Subroutines keep their old numbers, since charstrings call them by index; the unused ones
    // just leave gaps.
    if (!r.used) continue;
    std::string head = is_subrs ? "dup " + std::to_string(k) + " " + std::to_string(r.cslen)
                                : "/" + r.name + " " + std::to_string(r.cslen);
    put_text(head);
    put_text(r.data);
    if (!is_subrs) charset_out += "/" + r.name;
  }
  put_text(end);
  table.clear();
}

void read_charstrings_and_write() {
  const char* p = std::strstr(line, "/CharStrings");
  // The name and the blank behind it take 13 characters, so this is where the count starts.
  cs_count_pos = static_cast<size_t>(p - line) + 13;
  long declared = std::strtol(line + cs_count_pos, nullptr, 10);
  if (declared < 0 || declared > 65536) sorvan_fail("CharStrings dict: bad count (%li)", declared);
  glyphs_declared = static_cast<size_t>(declared);
  cs_start_text.assign(line, static_cast<size_t>(line_len));
  glyphs.clear();
  glyphs.reserve(glyphs_declared);
  getline();
  while (cs_len > 0 && line[0] == '/') {
    if (glyphs.size() >= glyphs_declared)
      sorvan_fail("CharStrings dict: more entries than declared (%zu)", glyphs_declared);
    glyphs.emplace_back();
    const char* q = line + 1;
    while (*q != ' ' && *q != '\n') q++;
    glyphs.back().name.assign(line + 1, static_cast<size_t>(q - line - 1));
    store_charstring(&glyphs.back());
    getline();
  }
  // The first line that is not a glyph is already in the buffer, so it is kept and written after
  // the table.
  cs_end_text.assign(line, static_cast<size_t>(line_len));

  // marking
  if (!synthetic && !req->all_glyphs) {
    // .notdef belongs in every Type 1 font, whether or not the text uses it.
    mark_glyph(".notdef");
    const t1_names& names = req->encoding != nullptr ? *req->encoding : t1_builtin_glyph_names;
    for (int c = 0; c < 256; c++) {
      if (req->used == nullptr || !req->used[c]) continue;
      if (names[c] == ".notdef")
        sorvan_warn("character %i is mapped to %s", c, ".notdef");
      else
        mark_glyph(names[c]);
    }
    // The request can name further glyphs, as in "/alpha/beta"; a name ends at the next slash or
    // blank.
    const std::string& cs = req->charset;
    size_t k = 0;
    while ((k = cs.find('/', k)) != std::string::npos) {
      size_t e = cs.find_first_of("/ ", k + 1);
      std::string name = cs.substr(k + 1, e == std::string::npos ? std::string::npos : e - k - 1);
      if (!name.empty()) mark_glyph(name);
      k = k + 1;
    }
    // Found only after all glyphs are marked. The array needs room up to the highest number in
    // use: if 0 to 3 and 11 are used, the count is 12.
    subr_max = -1;
    for (size_t n = 0; n < subrs.size(); n++)
      if (subrs[n].used) subr_max = static_cast<int>(n);
  } else {
    for (charstring_record& r : glyphs) r.used = r.valid;
    for (charstring_record& r : subrs) r.used = r.valid;
    subr_max = static_cast<int>(subrs.size()) - 1;
  }
  // The subroutines come before the glyphs, as in the font file. The table is empty here if the
  // font has none or if read_subrs has already written them.
  if (!subrs.empty())
    write_table(subr_start, 7, static_cast<unsigned>(subr_max + 1), subrs, true, subr_end);
  unsigned used = 0;
  for (const charstring_record& r : glyphs) used += r.used ? 1 : 0;
  charset_out.clear();
  write_table(cs_start_text, cs_count_pos, used, glyphs, false, cs_end_text);
}

void write_subset() {
  section_start = ff_offset();
  for (;;) {
    getline();
    scan_line_keys();
    if (line_starts("/Encoding")) break;
    putline();
  }
  read_builtin_encoding();  // leaves the first line after the encoding in line
  if (req->write_encoding || !t1_builtin_standard) {
    const t1_names& names = req->encoding != nullptr ? *req->encoding : t1_builtin_glyph_names;
    put_text("/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n");
    // The line above sets all codes to .notdef, so only the used codes with another name need an
    // entry.
    for (int c = 0; c < 256; c++)
      if (req->used != nullptr && req->used[c] && names[c] != ".notdef")
        put_text("dup " + std::to_string(c) + " /" + names[c] + " put\n");
    put_text("readonly def\n");
  } else {
    put_text("/Encoding StandardEncoding def\n");
  }
  scan_line_keys();
  putline();
  while (eexec_state != 1) scan_and_copy();
  start_eexec();
  build_commands();
  subrs.clear();
  glyphs.clear();
  read_subrs();
  read_charstrings_and_write();
  cs_mode = false;
  if (synthetic) {
    // A font built on another one is copied up to its definefont line. The lines after it are
    // dropped until the one that closes the encrypted part, which must be written for the trailer
    // to follow.
    do scan_and_copy();
    while (!line_has("definefont"));
    do getline();
    while (!line_ends("mark currentfile closefile"));
    putline();
  } else {
    do scan_and_copy();
    while (!line_ends("mark currentfile closefile"));
  }
  stop_eexec();
  copy_to_cleartomark();
}

void write_whole() {
  section_start = ff_offset();
  while (eexec_state != 1) scan_and_copy();
  start_eexec();
  do scan_and_copy();
  while (!line_has("/CharStrings") && !line_starts("/Subrs"));
  // Off until the first table, so that " RD " in an earlier definition is not taken for the start
  // of binary data.
  cs_mode = true;
  do scan_and_copy();
  while (!line_ends("mark currentfile closefile"));
  stop_eexec();
  copy_to_cleartomark();
}

void read_not_embedded() {
  // Runs the same steps without output, going into the encrypted part because keys such as StdVW
  // are found there. It stops at the first table, as the keys come before it.
  while (eexec_state != 1) {
    getline();
    scan_line_keys();
  }
  start_eexec();
  do {
    getline();
    scan_line_keys();
  } while (!line_has("/CharStrings") && !line_starts("/Subrs"));
}

}  // namespace

std::string t1_find(const std::string& name) {
  for (const char* suffix : {"", ".pfb", ".pfa"}) {
    std::string n = name + suffix;
    char* found = vykp_find_file(n.c_str(), vykp_type1_format, true);
    if (found != nullptr) {
      std::string path = found;
      // The finder's result is released here after it was copied. The name is tried as given
      // first, then with each suffix.
      std::free(found);
      return path;
    }
  }
  return "";
}

const std::string& t1_subset_charset() { return charset_out; }

// Returns false only when the font file cannot be opened. On success t1_keys, the three lengths
// and, for a subset, the list of glyphs describe this font until the next call.
bool writet1(const t1_request& request) {
  req = &request;
  embedding = request.mode != t1_not_embedded;
  const char* open_msg = !embedding ? "{" : request.mode == t1_embed_whole ? "<<" : "<";
  const char* close_msg = !embedding ? "}" : request.mode == t1_embed_whole ? ">>" : ">";
  t1_length1 = t1_length2 = t1_length3 = 0;
  if (!open_font(request.file, "the font is not embedded")) return false;
  vyk_printf("%s%s", open_msg, t1_opened_path.c_str());
  switch (request.mode) {
    case t1_not_embedded: read_not_embedded(); break;
    case t1_embed_whole: write_whole(); break;
    case t1_embed_subset: write_subset(); break;
  }
  vyk_printf("%s", close_msg);
  close_font();
  return true;
}

int t1_read_enc(const std::string& file) {
  t1_request r;
  // A request of its own, just for the mode. It lives on this stack frame, so req is cleared
  // before the return.
  r.mode = t1_not_embedded;
  req = &r;
  embedding = false;
  if (!open_font(file, "its own encoding is not known")) return 0;
  vyk_printf("{%s", t1_opened_path.c_str());
  do getline();
  while (!line_starts("/Encoding"));
  // The names stay in t1_builtin_glyph_names; the return value only says whether the file could be
  // opened.
  read_builtin_encoding();
  vyk_printf("}");
  close_font();
  req = nullptr;
  return 1;
}
