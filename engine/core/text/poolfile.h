// The string-pool file: an INI run fills the pool with the engine's texts
// from halvune.pool (sorvan.pool), after the 256 one-character strings.
//
// Reads nameoffile through the file access routines and xord (character
// sets); writes the string pool. The file belongs to one build: its last
// line is "*" and the build's nine-digit check value.
#pragma once

#include <cstdio>

// Empties the pool, makes strings 0..255, then reads the pool file.
// false after a message on standard output (the run must then end).
bool getstringsstarted();

// The reading part of getstringsstarted on an opened pool file (closed
// here in every case). false after the message.
bool readpoolfile(FILE* f);
