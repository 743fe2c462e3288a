// Stubs of math mode. The math module replaces each body here by the real
// routine (same name, same signature) and removes it.
#pragma once

#include "engine/core/memory/memword.h"

// The main loop's math commands (each reads curcmd and curchr). Stubs: stop.
void initmath();        // a math shift in horizontal mode
void mathgroup();       // a brace or math component in math mode
void subsup();          // superscript, subscript
void mathcharacter();   // a character or math character in math mode
void mathac();          // accent, math accent
void mathleftright();   // fences
void mathlimitswitch(); // limits switch
void mathfraction();    // fraction
void appendmathstyle(); // math style
void appendchoices();   // math choice
void centeronaxis();         // vertical centre
void mathradical();     // radical
void aftermath();       // the math shift that ends the formula
void starteqno();       // equation number
// A new ordinary noad with empty fields. Stub: stops.
pointer newnoad();
