// Encodings: ".enc" files read once each and written as encoding
// dictionaries with /Differences; fonts naming one file share its object.
//
// Owns: the encodings read so far (each owns its names) and their objects.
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
// Writes names as the encoding dictionary objnum (an object reserved by
// the caller), e.g. a subset's own encoding.
void enc_write_object(integer objnum, const std::array<std::string, 256>& names);
// Writes every encoding dictionary requested.
void writeencodings();
void initialize_writeenc();
