// Displays of boxes, nodes and token lists: the full node display with its
// nesting prefix and its depth and breadth limits, the abbreviated display
// that shows only the text of a list, token lists as the characters and
// control sequences that would produce them, and the small printers of
// dimensions, glue, math fields and styles that they share.
//
// Owns: depththreshold, breadthmax, fontinshortdisplay.
// Reads: main memory (nodes.h) and its bounds, the hash texts of font
// identifiers, integer parameters 24 and 25, the size variables errorline,
// halferrorline, maxprintline and fontmax; the scanner status and the lists
// it names (runaway). Writes: the string pool (the nesting prefix is the
// string being built, appended before a sublist and removed after it),
// tally, firstcount and trickcount (the split of the context display).
//
// No display follows a pointer outside main memory: bad links end a list
// with a short marker, and the breadth limit (and, for the displays that
// have none, the number of words of memory) ends a list that loops.
#pragma once

#include <cstdint>

#include "engine/core/memory/memword.h"

// ---- changes during a run ----
extern integer depththreshold;     // deepest nesting shown by the full display
extern integer breadthmax;         // most nodes shown per list level
extern integer fontinshortdisplay; // the font last announced by zshortdisplay

// Full display of list p with the limits of integer parameters 25 and 24, then a line end.
void zshowbox(pointer p);
// Full display of list p at the current nesting depth.
void zshownodelist(integer p);
// Abbreviated display: characters, font changes, rules and glue.
void zshortdisplay(integer p);
// Token list p (its first token node), marking node q for the context
// display, stopping after about l characters.
void zshowtokenlist(integer p, integer q, integer l);
// Token list p after its reference-count node, up to 10000000 characters.
void ztokenshow(pointer p);
// The text being defined, matched, aligned or absorbed when the scanner stopped.
void runaway();

void zprintfontandchar(integer p);
void zprintmark(integer p);
void zprintruledimen(scaled d);
void zprintglue(scaled d, integer order, strnumber s);
void zprintspec(integer p, strnumber s);
void zprintfamandchar(pointer p);
void zprintdelimiter(pointer p);
void zprintsubsidiarydata(pointer p, int c);
void zprintstyle(integer c);
void zprintskipparam(integer n);

// ---------------------------------------------------------------------------
// What the displays read from the fonts and the PDF object records.
struct raw_object_view {
  bool isstream;        // the object is a stream
  pointer streamattr;   // its extra stream entries (token list with count node) or null
  bool isfile;          // the data is the name of a file
  pointer data;         // the data tokens (with count node)
};
struct object_size {
  scaled width, height, depth;
};

// Every run: the limits and the short-display font at their start values.
void initialize_display();
