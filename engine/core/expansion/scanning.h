// Scanning the arguments of commands: integers in every notation,
// dimensions with their units, glue with stretch and shrink, keywords,
// braces, optional equals signs, bounded numbers, register numbers, font
// identifiers, rule specifications, and the values of internal quantities
// (registers, parameters, code tables, list, page and font values, and the
// read-only values of command 70).
//
// Owns: curval, curvallevel, radix, curorder.
// Reads: the expanded input (getxtoken, expand.h; gettoken and backinput,
// scanner.h and inputstack.h), the table of equivalents, the semantic nest
// and the current list, the save stack's group state, the condition stack;
// writes aritherror (arith.h) and the backup head's list (keyword matching).
// Values that belong to modules not built yet (sparse registers, fonts, the
// page builder, the PDF back end, expressions) are read by direct calls;
// those of modules not built yet are stubs that stop the run loudly.
//
// Every scanner reads expanded tokens and leaves its result in curval with
// its level in curvallevel. A glue or math-glue result carries one
// reference for the caller.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// Value levels of curvallevel, ordered: a value may be coerced downwards.
namespace vallevel {
constexpr uint8_t int_val = 0;    // integer
constexpr uint8_t dimen_val = 1;  // scaled dimension
constexpr uint8_t glue_val = 2;   // glue specification (pointer)
constexpr uint8_t mu_val = 3;     // glue in math units (pointer)
constexpr uint8_t ident_val = 4;  // font identifier: its table location
constexpr uint8_t tok_val = 5;    // token list (pointer)
}  // namespace vallevel

// Fixed values read by command 70: the version of the PDF extension (14)
// and of the extended mode (2). Documents test these numbers, so they do
// not follow the release digits of the banner.
constexpr integer pdf_engine_version_number = 14;
constexpr integer extended_version_number = 2;

// ---- changes during a run ----
extern integer curval;       // the value just scanned
extern uint8_t curvallevel;  // its level (vallevel)
extern uint8_t radix;        // 8, 10 or 16 for an integer just scanned by digits, else 0
extern uint8_t curorder;     // infinity order of the last dimension scanned (0 finite, 1..3)

// ---------------------------------------------------------------------------
// Keywords, braces and the equals sign.
// Skips blanks and do-nothing commands; a left brace must follow (one is
// assumed after an error otherwise).
void scanleftbrace();
// Skips blanks; consumes one equals sign (an other character), if present.
void scanoptionalequals();
// True when the next tokens spell the pool string s, in either case, as
// character tokens of any category; false leaves the input as it was.
bool zscankeyword(strnumber s);
// Reports glue of the wrong kind of units (math against ordinary).
void muerror();

// ---------------------------------------------------------------------------
// Numbers.
// An integer: signs, then an alphabetic constant, an internal quantity or
// digits in radix 10, 8 (apostrophe) or 16 (double quote).
void scanint();
// Bounded integers: a value out of range becomes 0 after an error.
void scaneightbitint();       // 0..255
void scancharnum();           // 0..255, a character code
void scanfourbitint();        // 0..15
void scanfifteenbitint();     // 0..32767
void scantwentysevenbitint(); // 0..134217727
// A register number, 0..maxregnum (startup.h).
void scanregisternum();

// A dimension in curval: math units when mu, infinite orders allowed (and
// curorder set) when inf; shortcut: the integer part is already in curval.
void zscandimen(bool mu, bool inf, bool shortcut);
// A glue specification of level 2 (glue) or 3 (math glue), one reference.
void zscanglue(uint8_t level);
inline void scannormalglue() { zscanglue(2); }
inline void scanmuglue() { zscanglue(3); }

// The value of the internal quantity curcmd/curchr (curcmd in 68..89),
// coerced down to level and negated when asked.
void zscansomethinginternal(uint8_t level, bool negative);

// ---------------------------------------------------------------------------
// Fonts and rules.
// A font identifier: the font number in curval (the null font after an error).
void scanfontident();
// The font-memory index of the font parameter named next (number, then
// font), in curval; writing clears the cached interword glue.
void zfindfontdimen(bool writing);
// A new rule node with the dimensions given by the width, height and depth
// keywords that follow; the others are running (a vertical stroke, command
// 35, is 0.4pt wide; any other has height 0.4pt and depth 0).
pointer scanrulespec();


// Every run: curval 0 at level integer, radix 0, curorder 0.
void initialize_scanning();
