// Character sets: the tables that translate external bytes to internal
// character codes and back, and the table of codes printed as themselves.
// A translation file (".xlt") named by option or first-line directive
// changes them; without one, the locale's printable characters print.
//
// Owns xord, xchr, isprintable. Reads translate_filename (options), which
// is cleared when the named file cannot be found.
#pragma once

#include <cstdint>

// ---- set at start-up by setupcharset, constant during the run ----
extern uint8_t xord[256];     // external byte -> internal code
extern uint8_t xchr[256];     // internal code -> external byte
extern bool isprintable[256]; // internal code prints as itself (else two-caret notation)

// The initial values of the tables followed by setupcharset (the first
// step of initialize).
void initialize_charset();
// Identity maps, 32..126 printable, then the translation file or the locale.
void setupcharset();
// Reads the translation file named by translate_filename into the tables.
void load_translation_file();
// One number of a translation-file line: decimal, octal (leading 0) or
// hexadecimal (leading 0x) in 0..255, or -1 (after a message unless the
// text is blank). *after is set to the position after the number.
int translation_number(const char* filename, int lineno, const char* text, const char** after);
// Applies one line of a translation file (comment already allowed in it).
void apply_translation_line(const char* filename, int lineno, char* line);
