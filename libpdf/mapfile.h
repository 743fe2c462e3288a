// Font map files: which PostScript font, encoding and font file stand for
// a metric file in PDF pages. The files named by the configuration's "map"
// lines are read at the first lookup, in order; an entry whose metric name
// was seen before is reported and dropped (the first one is kept).
//
// Owns: the map entries and the index of their metric names.
// Reads: mapfiles (config.h), the font names and expansion ratios (fonts.h).
#pragma once

#include <string>

#include "engine/core/memory/memword.h"

struct fm_entry {
  std::string tfm_name;   // the metric file's name (the key)
  std::string ps_name;    // the PostScript name; empty when the line gave none
  std::string enc_name;   // the encoding file; empty for the font's own
  std::string font_file;  // the font file; empty when not embedded
  std::string exp_name;   // an expanded instance's own font file (entries made
                          // for instances only; empty otherwise)
  integer flags = 4;      // the descriptor's flags
  integer slant = 0;      // thousandths; 0 for none
  integer extend = 0;     // thousandths; 0 for none
  bool whole = false;     // the font file is embedded whole ("<<")
  bool subset = false;    // the font file is subset ("<")
};

// Parses one map line; false with *error set when the line is refused
// (comments and blank lines give false with an empty error).
bool fm_parse_line(const std::string& line, fm_entry* e, std::string* error);
// Adds an entry; false when its metric name is already known (kept first).
bool fm_add_entry(const fm_entry& e);
// Reads every map file of the configuration (once).
void readmapfiles();
// The entry index for font f (kept in pdffontmap[f]), -2 when there is none.
// An expanded instance without an entry of its own gets one made from its
// base font's entry when that names a Type 1 font file: the same fields,
// with the instance's own file name (the base file's name with the
// expansion before its extension).
integer fmlookup(integer f);
// The file name of an expanded instance of font file name: "+20" or "-20"
// (expansion x) before the extension.
std::string fm_expanded_file_name(const std::string& name, integer x);
const fm_entry& fm_entry_at(integer k);
// True when the font file is a TrueType (or OpenType) file, by its suffix.
bool fm_truetype(const std::string& file);
// True when ps is one of the fourteen fonts every reader has.
bool fm_standard_font(const std::string& ps);
// Every entry gone and the files unread: the state at start-up.
void initialize_mapfile();
