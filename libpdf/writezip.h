// Stream compression: the data of every stream goes through one deflate
// compressor when the compression level is positive.
//
// Owns: the compressor record and its 32 KB output block.
// Reads pdfbuf and pdfptr; writes the PDF file, pdfgone and pdfstreamlength.
// A stream begins with the first call after a finishing one; streams do
// not nest.
#pragma once

#include <zlib.h>

#include "engine/core/memory/memword.h"

// The compression level of streams: the parameter, within 0..9.
integer pdf_compress_level();

// Makes zs ready for a new stream at level: reset when it was set up for
// that level (the same output as a new compressor, without setting up its
// tables again), else set up anew; zs_level is the level zs is set up
// for, -1 for none, and follows. Touches nothing else, so the page
// compressor's thread may use it. Gives the zlib routine that failed, or
// null.
const char* zip_ready(z_stream& zs, int& zs_level, int level);

// Compresses the pdfptr bytes of pdfbuf (the caller empties the buffer);
// with finish true also ends the compressed stream.
void writezip(bool finish);
