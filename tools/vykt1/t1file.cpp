// Reading and writing the forms of a Type 1 font file (t1file.h).
#include "tools/vykt1/t1file.h"

#include <cstring>

#include "libpdf/t1cipher.h"

namespace vykt1 {

namespace {

// Splits a font file into its three parts and joins them again in another form. PFB input is cut
// by its segment lengths; the other forms are decrypted while they are read, because the end of
// the encrypted part can be recognized only in the plain text. The cipher is kept in binary
// whatever the input form, so a conversion changes just the wrapping and encrypts nothing anew.
constexpr uint8_t pfb_marker = 128;
enum pfb_type { pfb_text = 1, pfb_binary = 2, pfb_end = 3 };

bool is_hex(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that passed is_hex. Setting bit 0x20 folds capitals to small letters, so 'B'
// and 'b' both give 11.
int hex_value(int c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool read_pfb(const std::string& b, font_parts* out, std::string* error) {
  size_t p = 0;
  bool seen_binary = false;
  for (;;) {
    // Two bytes are enough at this point, because the end segment has a marker and a type but no
    // length.
    if (p + 2 > b.size() || static_cast<uint8_t>(b[p]) != pfb_marker) {
      *error = "invalid PFB segment marker at byte " + std::to_string(p);
      return false;
    }
    int type = static_cast<uint8_t>(b[p + 1]);
    // The end segment is the only way to succeed, so a file cut off after its last data segment
    // fails at the marker test above.
    if (type == pfb_end) return seen_binary ? true : (*error = "no encrypted segment", false);
    if (type != pfb_text && type != pfb_binary) {
      *error = "unknown PFB segment type " + std::to_string(type);
      return false;
    }
    if (p + 6 > b.size()) {
      *error = "the file ends inside a segment header";
      return false;
    }
    uint32_t n = 0;
    // The length is stored low byte first: 2c 01 00 00 is 300.
    for (int i = 0; i < 4; i++) n |= static_cast<uint32_t>(static_cast<uint8_t>(b[p + 2 + i])) << (8 * i);
    p += 6;
    if (n > b.size() - p) {
      *error = "segment of " + std::to_string(n) + " bytes beyond the end of the file";
      return false;
    }
    std::string data = b.substr(p, n);
    p += n;
    // Several binary segments are joined into one cipher. Text belongs to the clear part until the
    // first binary segment and to the trailer after it.
    if (type == pfb_binary) {
      out->cipher += data;
      seen_binary = true;
    } else {
      (seen_binary ? out->trailer : out->clear) += data;
    }
  }
}

// The encrypted part ends after the line "mark currentfile closefile".
size_t end_of_private(const std::string& plain) {
  const char* mark = "mark currentfile closefile";
  size_t at = plain.find(mark);
  if (at == std::string::npos) return std::string::npos;
  at += std::strlen(mark);
  if (at < plain.size() && plain[at] == '\r') at++;
  if (at < plain.size() && plain[at] == '\n') at++;
  return at;
}

bool read_unsegmented(const std::string& b, font_parts* out, std::string* error) {
  size_t e = b.find("currentfile eexec");
  if (e == std::string::npos) {
    *error = "no \"currentfile eexec\"";
    return false;
  }
  e += std::strlen("currentfile eexec");
  while (e < b.size() && is_space(b[e]) && b[e] != '\n' && b[e] != '\r') e++;
  if (e < b.size() && b[e] == '\r') e++;
  // Just one line end is skipped: in the binary form the next byte is already cipher and may
  // happen to equal a blank.
  if (e < b.size() && b[e] == '\n') e++;
  out->clear = b.substr(0, e);
  size_t p = e;
  while (p < b.size() && is_space(b[p])) p++;
  // Four hexadecimal digits mean the PFA form. The blanks skipped for this test count as skipped
  // only there; binary reading starts at e.
  bool hex = p + 4 <= b.size() && is_hex(b[p]) && is_hex(b[p + 1]) && is_hex(b[p + 2]) && is_hex(b[p + 3]);
  // the cipher bytes and where each one ends in the file
  std::string cipher;
  std::string plain;
  uint16_t key = t1_eexec_key;
  size_t end = std::string::npos, q = hex ? p : e;
  while (q < b.size()) {
    int c;
    if (hex) {
      while (q < b.size() && is_space(b[q])) q++;
      if (q + 1 >= b.size() || !is_hex(b[q]) || !is_hex(b[q + 1])) break;
      c = hex_value(b[q]) * 16 + hex_value(b[q + 1]);
      q += 2;
    } else {
      c = static_cast<uint8_t>(b[q++]);
    }
    cipher += static_cast<char>(c);
    plain += static_cast<char>(t1_decrypt_byte(static_cast<uint8_t>(c), &key));
    // The search runs only after a line end, and a match at the very end of plain means that the
    // closing line has just been completed.
    if ((plain.back() == '\n' || plain.back() == '\r') && end_of_private(plain) == plain.size()) {
      end = q;
      if (plain.back() == '\r') {  // a CR LF line end: take the LF too
        // Looks one byte ahead with copies of the position and the key. The byte is taken only if
        // it decrypts to LF; otherwise the encrypted part ends after the CR.
        size_t r = q;
        uint16_t k = key;
        int d = -1;
        if (hex) {
          while (r < b.size() && is_space(b[r])) r++;
          if (r + 1 < b.size() && is_hex(b[r]) && is_hex(b[r + 1])) d = hex_value(b[r]) * 16 + hex_value(b[r + 1]), r += 2;
        } else if (r < b.size()) {
          d = static_cast<uint8_t>(b[r++]);
        }
        if (d >= 0 && t1_decrypt_byte(static_cast<uint8_t>(d), &k) == '\n') {
          cipher += static_cast<char>(d);
          end = r;
        }
      }
      break;
    }
  }
  // the line end after the hexadecimal digits belongs to neither part
  if (hex && end < b.size() && b[end] == '\r') end++;
  if (hex && end < b.size() && b[end] == '\n') end++;
  // npos is larger than the file size, so a missing end passes the two steps above unchanged and
  // is caught here.
  if (end == std::string::npos) {
    *error = "the encrypted part has no \"mark currentfile closefile\" line";
    return false;
  }
  out->cipher = cipher;
  out->trailer = b.substr(end);
  return true;
}

}  // namespace

// The comparison is case-sensitive: "X.PFB" asks for the binary form.
form form_of_name(const std::string& name) {
  auto ends = [&](const char* s) {
    size_t n = std::strlen(s);
    return name.size() >= n && name.compare(name.size() - n, n, s) == 0;
  };
  return ends(".pfb") ? form::pfb : ends(".pfa") ? form::pfa : form::binary;
}

bool read_font(const std::string& bytes, font_parts* out, std::string* error) {
  *out = font_parts();
  // Without the cast, a signed char holding 128 would compare as -128 and miss the marker.
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == pfb_marker) return read_pfb(bytes, out, error);
  return read_unsegmented(bytes, out, error);
}

std::string write_font(const font_parts& f, form how) {
  if (how == form::binary) return f.clear + f.cipher + f.trailer;
  if (how == form::pfa) {
    static const char digits[] = "0123456789abcdef";
    std::string out = f.clear;
    for (size_t i = 0; i < f.cipher.size(); i++) {
      out += digits[static_cast<uint8_t>(f.cipher[i]) >> 4];
      out += digits[static_cast<uint8_t>(f.cipher[i]) & 15];
      // 32 bytes make a line of 64 digits. The second condition ends a short last line, without
      // doubling the line end when the size is a multiple of 32.
      if (i % 32 == 31 || i + 1 == f.cipher.size()) out += '\n';
    }
    return out + f.trailer;
  }
  auto segment = [](int type, const std::string& data) {
    std::string s = {static_cast<char>(pfb_marker), static_cast<char>(type)};
    for (int i = 0; i < 4; i++) s += static_cast<char>((data.size() >> (8 * i)) & 0xff);
    return s + data;
  };
  return segment(pfb_text, f.clear) + segment(pfb_binary, f.cipher) + segment(pfb_text, f.trailer) +
         std::string{static_cast<char>(pfb_marker), static_cast<char>(pfb_end)};
}

// The key is this function's own copy and moves on with each byte, so a call has to start at the
// first byte of an encrypted run.
std::string decrypt(const std::string& cipher, uint16_t key) {
  std::string out(cipher.size(), '\0');
  for (size_t i = 0; i < cipher.size(); i++)
    out[i] = static_cast<char>(t1_decrypt_byte(static_cast<uint8_t>(cipher[i]), &key));
  return out;
}

std::string encrypt(const std::string& plain, uint16_t key) {
  std::string out(plain.size(), '\0');
  for (size_t i = 0; i < plain.size(); i++)
    out[i] = static_cast<char>(t1_encrypt_byte(static_cast<uint8_t>(plain[i]), &key));
  return out;
}

}  // namespace vykt1
