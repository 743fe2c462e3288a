// Stubs of hyphenation. The hyphenation module replaces each body here by
// the real routine (same name, same signature) and removes it.
#pragma once

#include "engine/core/memory/memword.h"

// The word search of the line breaker's second and third passes. Stubs:
// no word has a hyphen position (exact while patterns and exceptions
// cannot be given). Read once built: curp, curlang, lhyf, rhyf (linebreak.h).
// A pass that hyphenates begins: the packed trie is made ready and the
// hyphenation codes of the paragraph's language are selected.
void start_hyphenation_pass();
// A language node in the paragraph changed curlang, lhyf and rhyf.
void language_changed_in_paragraph();
// After the glue at curp: finds the word that follows and puts
// discretionaries at its hyphen positions.
void hyphenate_following_word();
