// The PDF configuration file "sorvan.cfg": its integer keys preset integer
// parameters 55-63, its dimension keys the PDF dimension parameters 21-27
// at the first PDF page, its "map" lines name the font map files, and its
// bitmap resolution sets up the path library's bitmap-font search.
//
// Owns: cfg_tab (one record per key), mapfiles, true_dimen.
// Reads the file through the engine's file search (nameoffile, open_input);
// reports through the library's messages (utils.h), which name
// cur_file_name while the file is read.
// The file is read once, outside INI mode; before that every value is 0.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// One key of the configuration file.
struct cfg_record {
  integer code;       // the engine parameter the key presets (0 map, 28 header version)
  const char* name;   // the key; null ends the table
  integer value;      // integer, or dimension in scaled points; 0 until set
  integer true_flag;  // 1 when the dimension was given with "true"
};

// ---- changes when the file is read ----
extern cfg_record cfg_tab[];  // the 18 keys in matching order, then a null name
extern char* mapfiles;        // map-file names, each ended by a line feed; null before reading
extern integer true_dimen;    // 1 when the dimension myatodim read last had "true"

// Reads "sorvan.cfg" (fatal when it cannot be opened).
void readconfigfile();
// The value of the first key with that code; 0 when there is none.
integer cfgpar(integer code);
// Scales every dimension given with "true" by 1000/mag (the first PDF
// page does this when the magnification is neither 1000 nor 0).
void magnifycfgdimens(integer mag);
// Readers of a value at *cursor; both advance *cursor past what they read.
integer myatol(char** cursor);
integer myatodim(char** cursor);

// Every value back to 0 and no map list: the state before the file is read.
void initialize_config();
