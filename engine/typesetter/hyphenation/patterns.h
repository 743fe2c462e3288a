// Hyphenation data: the patterns of an INI run, gathered in a linked trie
// and packed on first use, and the exceptions in their hash table.
// Owns: the linked trie of the INI run and the operation hash. The packed
// trie and the exception table live in hyph_format.h (their format home).
#pragma once

#include "engine/core/memory/memword.h"

// \hyphenpatterns (INI only): the patterns of the braced list for the
// current language.
void new_patterns();
// \hyphenexceptions: the words of the braced list, with their hyphens.
void new_hyph_exceptions();
// Packs the linked trie into the trie the word search reads; afterwards
// no pattern can be added.
void init_trie();
// The language \language selects (0 when out of range).
int32_t language_of_par();
// Hyphenation exceptions stored, for the statistics.
integer hyphexceptioncount();
// The position list of the exception whose word is hc[1..hn] of language
// lang (hc[hn + 1] is overwritten), or -1 when there is none.
int32_t find_exception(const int32_t* hc, int32_t hn, int32_t lang);
