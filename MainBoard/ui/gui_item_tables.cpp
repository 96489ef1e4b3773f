// The constant tables of the items and the display elements, written by the page database
// compiler from data/uidb/items.yaml: which page variables and page elements each one uses.
// Normal elements are unique within a table and double as touch area ids (the application's key
// map of the same screens sends each area to its item); highlight elements are selection ids
// 0-127, 99 (none) only for the soft keys.
#include "gui_element.h"
#include "gui_menu_item.h"
#include "ui_db_variables.h"

#include "ui_db_items.inc"
