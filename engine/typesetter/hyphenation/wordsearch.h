// The word search of the line breaker's second and third passes: where the
// breaker hands words to the hyphenator.
//
// NOT BUILT YET: the hyphenator does not exist, so every word is left as it
// is and no word has a hyphen position (which is exact while no patterns
// and no exceptions can be given: their commands still stop loudly). The
// three calls below are where the breaker reaches the hyphenator; each is
// a no-op until it is built.
// Reads (once built): curp (the glue before the word), curlang, lhyf and
// rhyf (linebreak.h).
#pragma once

// A pass that hyphenates begins: the packed trie is made ready and the
// hyphenation codes of the paragraph's language are selected.
inline void start_hyphenation_pass() {}
// A language node in the paragraph changed curlang, lhyf and rhyf.
inline void language_changed_in_paragraph() {}
// After the glue at curp: finds the word that follows and puts
// discretionaries at its hyphen positions.
inline void hyphenate_following_word() {}
