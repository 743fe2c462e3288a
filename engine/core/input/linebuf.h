// The line buffer: input lines, the first line of the run, names being
// looked up and terminal answers are all held in `buffer`.
//
// Owns: buffer, first, last, maxbufstack. Written by input_line (file
// access), the terminal routines and the input stack; read by the scanner.
#pragma once

#include <cstdint>

extern uint8_t* buffer;      // bufsize + 1 bytes (allocated at start-up)
extern int32_t first;        // first unused position of buffer
extern int32_t last;         // end of the line just read (one past its last byte)
extern int32_t maxbufstack;  // largest `last` seen, for the statistics

// Allocates the buffer for the current bufsize (zero-filled).
void allocate_line_buffer();
