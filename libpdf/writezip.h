// Stream compression: the data of every stream goes through one deflate
// compressor when the compression level is positive.
//
// Owns: the compressor record and its 32 KB output block.
// Reads pdfbuf and pdfptr; writes the PDF file, pdfgone and pdfstreamlength.
// A stream begins with the first call after a finishing one; streams do
// not nest.
#pragma once

// Compresses the pdfptr bytes of pdfbuf (the caller empties the buffer);
// with finish true also ends the compressed stream.
void writezip(bool finish);
