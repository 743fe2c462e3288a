// Bitmap-font search (PK fonts by resolution). Not built yet: the search
// says so on standard error and finds nothing, so callers take their
// not-found paths. The resolution helpers are complete: they need no files.
//
// Owns the bitmap settings given to vykp_init_prog.
#include <cmath>
#include <cstdio>
#include <string>

#include "vykpath/internal.h"
#include "vykpath/vykpath.h"

namespace {

std::string bitmap_prefix;     // the program's prefix for bitmap variables
unsigned bitmap_dpi = 0;       // the device resolution
std::string bitmap_mode;       // the device mode name, may be empty
std::string bitmap_fallback;   // the font tried when a font is missing

constexpr int max_half_magsteps = 40;  // 1.2^20: far beyond any real magnification

}  // namespace

void vykp_init_prog(const char* prefix, unsigned dpi, const char* mode, const char* fallback) {
  bitmap_prefix = prefix ? prefix : "";
  bitmap_dpi = dpi;
  bitmap_mode = mode ? mode : "";
  bitmap_fallback = fallback ? fallback : "";
  vykpath_internal::debug(vykp_debug_paths, "bitmap fonts for %s at %u dpi", bitmap_prefix.c_str(), dpi);
}

char* vykp_find_glyph(const char* fontname, unsigned dpi, [[maybe_unused]] int format, unsigned* found_dpi) {
  std::fprintf(stderr, "%s: bitmap-font search is not available yet (font %s at %u dpi not searched).\n",
               vykpath_internal::message_name(), fontname ? fontname : "(none)", dpi);
  if (found_dpi) *found_dpi = 0;
  return nullptr;
}

unsigned vykp_bitmap_tolerance(double dpi) {
  if (!(dpi > 0)) return 1;
  const double t = dpi / 500.0 + 1.0;
  return t >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(t);
}

// The resolution of the magstep (a power of the square root of 1.2 times
// the base resolution) nearest to `dpi`, when it lies within the
// tolerance; otherwise `dpi` itself. *m_ret gets the half-step count, or 0.
unsigned vykp_magstep_fix(unsigned dpi, unsigned bdpi, int* m_ret) {
  if (m_ret) *m_ret = 0;
  if (bdpi == 0) return dpi;
  for (int m = 0; m <= max_half_magsteps; ++m) {
    for (int sign : {1, -1}) {
      if (m == 0 && sign < 0) continue;
      const double exact = bdpi * std::pow(1.2, sign * m / 2.0);
      if (exact > 4294967295.0) continue;
      const unsigned candidate = static_cast<unsigned>(exact + 0.5);
      const unsigned distance = candidate > dpi ? candidate - dpi : dpi - candidate;
      if (distance <= vykp_bitmap_tolerance(candidate)) {
        if (m_ret) *m_ret = sign * m;
        return candidate;
      }
    }
  }
  return dpi;
}
