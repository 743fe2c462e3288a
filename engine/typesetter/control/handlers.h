// The main loop's handlers that the control module writes itself: the
// paragraph starters and ends, the stop command, spaces, the moved boxes,
// leaders and rules, the look-ahead commands, and the math-mode cases that
// only close or refuse. Each reads curcmd and curchr.
#pragma once

#include "engine/typesetter/control/handler.h"

mainloop_step back_up_new_paragraph();     // a paragraph starter in vertical mode
mainloop_step start_paragraph();           // command 43 in vertical mode
mainloop_step paragraph_end_vertical();
mainloop_step paragraph_end_horizontal();
mainloop_step stop_vertical();
mainloop_step character_number_horizontal();
mainloop_step space_horizontal();
mainloop_step normal_space();
mainloop_step moved_box();                 // codes 21 and 22
mainloop_step leaders_or_ship_out();       // code 31
mainloop_step rule();
mainloop_step skip_spaces();
mainloop_step after_assignment();
mainloop_step after_group();
mainloop_step zero_kern();                 // italic correction in math mode
mainloop_step conditional_math_glue();
mainloop_step no_boundary_horizontal();
mainloop_step direction_or_vtable();
mainloop_step math_shift_in_math();
mainloop_step htable_in_math();
mainloop_step equation_number();
// The do-nothing command.
void do_nothing();
