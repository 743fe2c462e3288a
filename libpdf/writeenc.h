// Encodings: ".enc" files read once each and written as encoding
// dictionaries with /Differences; fonts naming one file share its object.
// With \pdfremapchars positive, the characters 0..32 of mapped fonts are
// written under other codes (pdfcharmap, which viewers handle better) and
// the encodings name their glyphs there.
//
// Owns: the encodings read so far (each owns its names, 256 of them; a map
// entry with a Type 1 font file and no encoding file gets a copy of the
// font's own encoding when its codes are moved), their objects, and for
// each the font whose codes it was moved for.
// Writes: pdfcharmap (fonts.h). Reads: the font map (mapfile.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/memory/memword.h"

// Parses the text of an ".enc" file: at most 256 glyph names between "["
// and "]" after the encoding's name; false with *error set otherwise.
bool enc_parse(const std::string& text, std::vector<std::string>* names, std::string* error);
// The object number of the encoding dictionary for file name (allocated at
// the first request, written by writeencodings); 0 when the file cannot be
// read or is refused (reported).
integer enc_object(const std::string& name);
// The 256 names of encoding file name as enc_object read it (".notdef"
// where the file gives none); false when it was not read or was refused.
bool enc_names(const std::string& name, std::array<std::string, 256>* names);
// The object of map entry k's encoding: its file's (read at the first
// request), else the font's own encoding when moving the low codes needed
// a copy of it (see setcharmap); 0 when there is none.
integer enc_entry_object(integer k);
// The names of that encoding; false when there is none.
bool enc_entry_names(integer k, std::array<std::string, 256>* names);
// Writes names as the encoding dictionary objnum (an object reserved by
// the caller), e.g. a subset's own encoding.
void enc_write_object(integer objnum, const std::array<std::string, 256>& names);
// Writes every encoding dictionary requested.
void writeencodings();
// The codes under which font f writes its characters 0..32, chosen when f
// gets its PDF font object: with \pdfremapchars positive, a font of codes
// below 128 writes them at 160..192; above 1, a font with higher codes
// moves the glyphs named at 32 down to its first code to the highest
// unnamed slots from 128 up (its encoding changes with them; the fonts
// sharing the encoding follow the first).
void setcharmap(integer f);
// In the encoding of font f (codes below 128, \pdfremapchars positive): the
// names of its moved codes copied to where they moved (once per encoding).
void update_enc(integer f);
void initialize_writeenc();
