// Type 1 font files as our tools see them: the clear-text part, the
// eexec-encrypted part (as its cipher bytes) and the trailer, read from
// any of the three forms (PFB segments; PFA, the encrypted part in
// hexadecimal; the binary form without segments) and written in any of
// them. The charstring text of the builder and the dump (charstring.cpp)
// is declared here too.
#pragma once

#include <cstdint>
#include <string>

namespace vykt1 {

struct font_parts {
  std::string clear;    // up to and including the "currentfile eexec" line
  std::string cipher;   // the encrypted part, binary
  std::string trailer;  // the zeros and "cleartomark"
};

enum class form { pfb, pfa, binary };

// The form a file name asks for: ".pfb", ".pfa", anything else binary.
form form_of_name(const std::string& name);

// Splits a font file; false with the reason in *error.
bool read_font(const std::string& bytes, font_parts* out, std::string* error);
std::string write_font(const font_parts& f, form how);

std::string decrypt(const std::string& cipher, uint16_t key);
std::string encrypt(const std::string& plain, uint16_t key);

// Charstrings in text: numbers and command names separated by blanks,
// with cmd:N (a one-byte command code), esc:N (12 N), int:N (a number in
// the five-byte form) and byte:N (a raw byte) for what names cannot say.
bool encode_charstring(const std::string& text, std::string* bytes, std::string* error);
std::string decode_charstring(const std::string& bytes);

}  // namespace vykt1
