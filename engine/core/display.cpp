// Displays of boxes, nodes and token lists (first version: stops loudly).
#include "engine/core/display.h"

#include "engine/core/errors.h"

// Each display routine ends the run through not_yet_built, which prints the name it is given and
// exits with status 1, so no caller gets control back. The hooks start out the same way. Only
// default_display_hooks and initialize_display return normally.
integer depththreshold = 0;
integer breadthmax = 0;
integer fontinshortdisplay = 0;
display_hooks displayhooks = default_display_hooks();

display_hooks default_display_hooks() {
  display_hooks h;
  // The return type is spelled out because the body has no return statement: it would otherwise be
  // deduced as void. Control cannot run off the end, since not_yet_built is noreturn.
  h.fontview = [](int32_t) -> font_view { not_yet_built("fontview"); };
  h.rawobject = [](integer) -> raw_object_view { not_yet_built("rawobject"); };
  h.objectsize = [](quarterword, integer) -> object_size { not_yet_built("objectsize"); };
  h.badaction = [] { not_yet_built("zpdferror"); };
  return h;
}

void zshowbox(pointer) { not_yet_built("zshowbox"); }
void zshownodelist(integer) { not_yet_built("zshownodelist"); }
void zshortdisplay(integer) { not_yet_built("zshortdisplay"); }
void zshowtokenlist(integer, integer, integer) { not_yet_built("zshowtokenlist"); }
void ztokenshow(pointer) { not_yet_built("ztokenshow"); }
void runaway() { not_yet_built("runaway"); }
void zprintfontandchar(integer) { not_yet_built("zprintfontandchar"); }
void zprintmark(integer) { not_yet_built("zprintmark"); }
void zprintruledimen(scaled) { not_yet_built("zprintruledimen"); }
void zprintglue(scaled, integer, strnumber) { not_yet_built("zprintglue"); }
void zprintspec(integer, strnumber) { not_yet_built("zprintspec"); }
void zprintfamandchar(pointer) { not_yet_built("zprintfamandchar"); }
void zprintdelimiter(pointer) { not_yet_built("zprintdelimiter"); }
void zprintsubsidiarydata(pointer, int) { not_yet_built("zprintsubsidiarydata"); }
void zprintstyle(integer) { not_yet_built("zprintstyle"); }
void zprintskipparam(integer) { not_yet_built("zprintskipparam"); }
// Leaves displayhooks as it is, so hooks installed before this call stay in place.
void initialize_display() {
  depththreshold = 0;
  breadthmax = 0;
  fontinshortdisplay = 0;
}
