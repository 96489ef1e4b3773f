// What a covered screen shows: the variables its loaded page shows through display objects, the
// page variables its own items and elements point at (state and flag bytes, text ids, texts) and
// the title path, kept while a screen opened over it runs and written back when it is the top
// screen again. Screens share numbered page variables, so a child writes the
// rows, labels and title its opener shows, and its items set the shared state bytes to hidden as
// they are released; a return must show the opener as it was (its widgets then refresh on
// EVT_UNCOVER). An item's text and text id come back only when the text is found empty: what a
// child entered into an opener's item stays.
//
// Storage: one record a covered screen (as many as the screen pool holds), the bytes in one fixed
// arena; what does not fit is not kept, and that screen then shows what the child left.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include "gui_screen.h"

// Keeps what `screen` (and the overlay companion beside it) shows; called before a screen is built
// over it. A second call for the same screen replaces its record.
void GUI_Cover_Keep(ScreenWidget* screen);
// Forgets the record of `screen`: no screen was opened over it after all, or it is released.
void GUI_Cover_Forget(const ScreenWidget* screen);
// `screen` is the top screen again: the records kept after its own (screens closed since) are
// forgotten, its own is written back and forgotten. Nothing happens without a record.
void GUI_Cover_Restore(ScreenWidget* screen);
// Draws `opener` under the popup `top` that is shown again: the opener's record is written back
// for the draw and top's values afterwards, so that each shows its own. Without a record of the
// opener (or with one of top) just the opener's draw.
void GUI_Cover_DrawUnder(ScreenWidget* top, ScreenWidget* opener);
// Forgets every record (UI start).
void GUI_Cover_Reset();
