// The word search of the line breaker's second and third passes and the
// hyphenation of the words it finds.
// Reads: curp, curlang, lhyf, rhyf (linebreak.h), the packed trie and the
// exceptions (hyph_format.h).
#pragma once

// A pass that hyphenates begins: the trie is packed if patterns are
// pending and the hyphenation codes of the paragraph's language are selected.
void start_hyphenation_pass();
// A language node in the paragraph changed curlang, lhyf and rhyf.
void language_changed_in_paragraph();
// After the glue at curp: finds the word that follows and puts
// discretionaries at its hyphen positions.
void hyphenate_following_word();
