// Page content streams compressed beside the engine. A compressed page's
// content is collected in memory while the page is written; at its end the
// bytes go to a compressor thread, and the engine goes on with the page's
// dictionary and the next pages. The content object itself is written
// when the next page's content is handed over, or when the document is
// finished: the same object with the same bytes (the same compressor at
// the same level, its length in the same place), only later in the file.
// Without a thread the compression happens at once, with the same result.
//
// Owns: the collected content, the pending content object and the
// compressor thread's job. Writes the PDF file through pdfbuf (pdfbuf.h)
// and the offset of the content object (objects.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/memory/memword.h"

// Starts collecting the current page's content: what the buffer held is
// written out first, then the buffer's bytes are kept back (zipwritestate 3).
void pagezip_begin();
// Keeps back n bytes of the page's content (pdfflush in state 3).
void pagezip_collect(const uint8_t* p, size_t n);
// Ends the page's content: the collected bytes become content object
// objnum, compressed at the given level (1..9); the buffer is plain again.
void pagezip_end(integer objnum, integer level);
// Writes the pending content object, if any, waiting for its compression.
void pagezip_flush();
// No page pending (a content object of an earlier run that did not finish
// its document is dropped).
void initialize_pagezip();
