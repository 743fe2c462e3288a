// Building boxes and lists: the commands that put material into the
// current list (glue, fixed gaps, break costs, markers, insertions and
// vertical attachments, strokes, blocks taken, copied, built or taken back
// from the list, leaders, paragraphs begun and ended, last-item removal,
// unpacking, italic correction, break choices and diacritics), the box
// contexts that say where a finished block goes, and the word builder: the
// character loop with ligatures, kerns and boundary characters, the space
// factor and the interword glue.
//
// Owns: curbox, the character-loop globals below, badligfont.
// Reads and writes: the current list and the nest, the box registers (the
// table of equivalents and the sparse tree of kind 4), the save stack (the
// values a group keeps while it is open), the input (the look-ahead of the
// character loop), the font arrays (read), packaging (pack.h).
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"
#include "engine/typesetter/control/handler.h"
#include "engine/typesetter/fonts/fonts.h"

// ---- changes during a run: box construction ----
extern pointer curbox;       // the box between its construction and zboxend

// ---- changes during a run: the character loop ----
extern internalfont mainf;   // the current font, fixed for the whole word
extern fontinfoword maini;   // character word of the character left of the cursor
extern fontinfoword mainj;   // the ligature/kern instruction being examined
extern integer maink;        // index of mainj in fontinfo; 0 = no program
extern pointer mainp;        // scratch pointer (ligature node, glue spec being set up)
extern integer mains;        // space-factor code of the character just read
extern int32_t bchar;        // the font's right boundary character, 256 = none
extern int32_t falsebchar;   // the font's false boundary character, 256 = none
extern int32_t curl;         // character left of the cursor; 256 = boundary or none
extern int32_t curr;         // character right of the cursor; 256 = boundary or none
extern pointer curq;         // the node after which a ligature being formed is linked
extern pointer ligstack;     // characters and ligature items still to be processed
extern bool ligaturepresent; // a ligature must be packed
extern bool lfthit;          // the ligature absorbed the left boundary
extern bool rthit;           // the ligature absorbed the right boundary
extern bool insdisc;         // an empty break choice follows the character just packed
extern bool cancelboundary;  // the next word starts without the left boundary character
extern internalfont badligfont;  // a font whose ligature program was found looping, or -1

// ---------------------------------------------------------------------------
// The word builder.
// The character in curchr (commands 11, 12, 68, or 16 after its number was
// read) and the characters that follow it become the nodes of a word. On
// return the token that ended the word is current and has not been
// dispatched (true), or the word ended with a lost character and a new
// token is to be read (false).
bool maincharloop();
// The main loop's handler of characters in horizontal mode: the word
// builder, then the token that ended the word is dispatched.
inline mainloop_step charloop() {
  return maincharloop() ? mainloop_step::redispatch : mainloop_step::read_next;
}
// Where the scan of a lig/kern program stops for one next character: the
// character loop's index of the programs (each walked once), which the
// rebuilding of hyphenated words reads too. For font f and a character
// whose info ci has the lig tag, and next character c: the first
// instruction that applies (k) and how many instructions the scan reads up
// to it and with it (read), or read 0 when none applies (c above 255
// included) and end_read, how many it reads to the program's end. False
// for a program the caller must scan itself (damaged font data).
struct ligkern_stop {
  integer k = 0, read = 0, end_read = 0;
};
bool ligkern_lookup(internalfont f, fontinfoword ci, int32_t c, ligkern_stop& stop);

// A space with a space factor of 1000, and one with any other factor.
void appendnormalspace();
void appspace();
// Appends a language node when the language parameter differs from the
// current list's language.
void fixlanguage();
// The language node of language l with the current hyphenation minima.
pointer znewlanguage(halfword l);

// ---------------------------------------------------------------------------
// Glue, fixed gaps, break costs, markers, strokes.
void appendglue();
void appendkern();
void appendpenalty();
void makemark();

// ---------------------------------------------------------------------------
// Blocks and their contexts.
void zboxend(integer boxcontext);
void zbeginbox(integer boxcontext);
// The block command of the main loop: its block is appended (context 0).
inline void beginbox() { zbeginbox(0); }
void zscanbox(integer boxcontext);
// Finishes a block group (c is 0, or the top-aligned vertical group code).
void zpackage(int32_t c);
// The box of register n (0..maxregnum), null when void.
pointer boxregister(integer n);
// Register n becomes void without the save stack (the take commands).
void clearboxregister(integer n);
// The block in a box dimension assignment and display.
void unpackage();
void deletelast();

// ---------------------------------------------------------------------------
// Insertions and attachments; paragraphs.
void begininsertoradjust();
// The end of an insertion or attachment group.
void endinsertgroup();
integer znormmin(integer h);
void znewgraf(bool indented);
void indentinhmode();
void headforvmode();
void endgraf();
void normalparagraph();
// Block b as the nucleus of a new ordinary noad (a block in a formula).
pointer boxed_noad(pointer b);

// ---------------------------------------------------------------------------
// Italic correction, break choices, diacritics.
void appenditaliccorrection();
void appenddiscretionary();
void builddiscretionary();
void makeaccent();

// Every run: nothing in construction; the character loop's flags cleared.
void initialize_lists();
