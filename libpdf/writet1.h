// Type 1 fonts: reading PFA, PFB and binary-eexec files, the values a font
// descriptor needs, embedding whole or as a subset (only the glyphs used,
// the subroutines they reach and a cut-down encoding), and the font's own
// built-in encoding.
//
// Owns: the reader's state (one font at a time), the charstring and
// subroutine tables of a subset, the command table of the charstring
// interpreter, t1_length1..3, t1_builtin_glyph_names.
// Writes: the font-file buffer (output.h) through ff_putchar.
// Damaged files end the run through sorvan_fail (utils.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "libpdf/t1cipher.h"  // t1_decrypt_byte, t1_encrypt_byte

// How a font is to be written.
enum t1_mode { t1_not_embedded = 0, t1_embed_whole = 1, t1_embed_subset = 2 };

// The descriptor values found in the font file, by their descriptor names.
enum t1_key_index {
  t1_key_ascent, t1_key_capheight, t1_key_descent, t1_key_italicangle,
  t1_key_stemv, t1_key_xheight, t1_key_fontbbox, t1_key_fontname, t1_key_count
};
struct t1_font_keys {
  bool valid[t1_key_count] = {};
  float value[t1_key_count] = {};  // FontBBox: see bbox
  float bbox[4] = {};
  std::string fontname;  // with the -Extend_ and -Slant_ suffixes
};

using t1_names = std::array<std::string, 256>;

// What to write: the font file, the mode, the slant and extend in
// thousandths, and for a subset its tag, the codes used, the names the
// subset is encoded with (null: the font's built-in encoding), the extra
// glyph names ("/a/b"), whether every glyph is wanted, and whether the
// encoding is always written out in full.
struct t1_request {
  std::string file;
  t1_mode mode = t1_embed_whole;
  int slant = 0;
  int extend = 0;
  std::string tag;
  const bool* used = nullptr;  // 256 flags
  const t1_names* encoding = nullptr;
  std::string charset;
  bool all_glyphs = false;
  bool write_encoding = false;
};

// ---- results of the last font written ----
extern int32_t t1_length1, t1_length2, t1_length3;
extern t1_font_keys t1_keys;
extern t1_names t1_builtin_glyph_names;
extern bool t1_builtin_standard;  // the built-in encoding is StandardEncoding
extern std::string t1_opened_path;

// The Type 1 format's StandardEncoding.
extern const char* const t1_standard_encoding[256];

// Finds the font file (as named, then with ".pfb", then ".pfa"), returns
// its path or "" when there is none.
std::string t1_find(const std::string& name);
// Writes the font as the request says into the font-file buffer; false
// (with a warning) when the file cannot be found.
bool writet1(const t1_request& req);
// Reads the built-in encoding of the font into t1_builtin_glyph_names;
// 1 on success, 0 when the file cannot be opened.
int t1_read_enc(const std::string& file);
// The names of the glyphs the last subset holds, in table order.
const std::string& t1_subset_charset();
