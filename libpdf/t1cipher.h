// The two ciphers of Type 1 fonts: the eexec cipher of the private part
// and the charstring cipher, the same running-key step with different
// starting keys. Header-only, so that our font tools (tools/vykt1) use the
// very routine the reader uses without linking the library.
#pragma once

#include <cstdint>

constexpr uint16_t t1_eexec_key = 55665;      // the private part's starting key
constexpr uint16_t t1_charstring_key = 4330;  // every charstring's starting key

// One byte with the running key, which the cipher byte advances.
inline uint8_t t1_decrypt_byte(uint8_t cipher, uint16_t* key) {
  const uint8_t plain = static_cast<uint8_t>(cipher ^ (*key >> 8));
  *key = static_cast<uint16_t>((cipher + *key) * 52845u + 22719u);
  return plain;
}

inline uint8_t t1_encrypt_byte(uint8_t plain, uint16_t* key) {
  const uint8_t cipher = static_cast<uint8_t>(plain ^ (*key >> 8));
  *key = static_cast<uint16_t>((cipher + *key) * 52845u + 22719u);
  return cipher;
}
