/*
 * Looks up unit entry limits and option list entries, turning a stored byte value into the text id
 * a screen shows and back, and opens the drop-down of option fields. UI_OptionList_Find scans
 * OptionListTable past its header row, and TextOf, ValueOf and ChannelText search the found row's
 * entries. OpenFilled lets the field fill the shared ChoiceList before OpenAtValue picks the entry
 * that matches the item's current text and sends EVT_ENABLE straight to the drop-down's handler,
 * so ChoiceList must be filled before OpenAtValue runs.
 */
#include "ui_option_list.h"

#include "gui_element.h"
#include "ui_codes.h"

float UNIT_ENTRY_UPPER(std::uint32_t unit) {
    return unit < UI_UNIT_RANGE_COUNT ? UnitRangeTable[unit].upper : 0.0f;
}

float UNIT_ENTRY_LOWER(std::uint32_t unit) {
    return unit < UI_UNIT_RANGE_COUNT ? UnitRangeTable[unit].lower : 0.0f;
}

std::uint8_t UNIT_PREFIX_CLASS(std::uint32_t unit) {
    return unit < UI_UNIT_RANGE_COUNT ? UnitRangeTable[unit].prefix_class : 255;
}

const OptionListRow* UI_OptionList_Find(std::uint8_t list) {
    // Row 0 is the header, so the scan covers rows 1 through UI_OPTION_LIST_COUNT inclusive; the
    // first row with the id wins, so a later row with the same id is never found.
    for (std::uint16_t r = 1; r <= UI_OPTION_LIST_COUNT; ++r) {
        if (OptionListTable[r].id == list) {
            return &OptionListTable[r];
        }
    }
    return nullptr;
}

std::uint16_t UI_OptionList_TextOf(std::uint8_t list, std::uint8_t value) {
    const OptionListRow* row = UI_OptionList_Find(list);
    for (std::uint16_t i = 0; row != nullptr && i < row->count; ++i) {
        // Only the low byte of the stored value is compared, so an entry stored as 0x105 matches
        // value 5.
        if (static_cast<std::uint8_t>(row->entries[i].value) == value) {
            return row->entries[i].text_id;
        }
    }
    return 0;
}

std::uint16_t UI_OptionList_ValueOf(std::uint8_t list, std::uint16_t text_id) {
    const OptionListRow* row = UI_OptionList_Find(list);
    for (std::uint16_t i = 0; row != nullptr && i < row->count; ++i) {
        if (row->entries[i].text_id == text_id) {
            return static_cast<std::uint8_t>(row->entries[i].value);
        }
    }
    // A found value is cut to a byte (0-255), so 0xFFFF can never be mistaken for a real entry.
    return 0xFFFF;
}

std::uint16_t UI_OptionList_ChannelText(std::uint8_t n) {
    const OptionListRow* row = UI_OptionList_Find(UI_OPTION_LIST_CHANNELS);
    return row != nullptr && n < row->count ? row->entries[n].text_id : 0;
}

std::uint32_t UI_OptionList_OpenFilled(MenuItemWidget* item) {
    if (item == nullptr || item->fill_choices == nullptr) {
        return 0;
    }
    // Cleared first, so a fill that sets nothing leaves no text ids and OpenAtValue returns 0
    // instead of reopening the choices of an earlier field.
    ChoiceList = {0, 0, 0, nullptr};
    item->fill_choices(item, &ChoiceList);
    return UI_OptionList_OpenAtValue(item);
}

std::uint32_t UI_OptionList_OpenAtValue(MenuItemWidget* item) {
    if (item == nullptr || ChoiceList.count < 2 || ChoiceList.text_ids == nullptr) {
        return 0;
    }
    ChoiceList.selected = 0;
    // An item without a text id, or whose text id is not among the choices, starts on entry 0.
    if (item->text_id != nullptr) {
        for (std::uint8_t i = 0; i < ChoiceList.count; ++i) {
            if (ChoiceList.text_ids[i] == *item->text_id) {
                ChoiceList.selected = i;
                break;
            }
        }
    }
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    WidgetHeader* dropdown =
        screen != nullptr ? GUI_FindWidget(&screen->header, WID_DROPDOWN, GUI_MatchId) : nullptr;
    if (dropdown != nullptr && dropdown->handler != nullptr) {
        // The handler is called directly, not queued, so the drop-down opens within the current UI
        // step; the item id in the event tells it which field it serves.
        const AppEvent event{EVT_ENABLE, WID_DROPDOWN, item->header.id, 0};
        dropdown->handler(dropdown, &event);
    }
    return 1;
}
