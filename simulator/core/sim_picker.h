// The digital page's "Sensor Series" list without a toolkit (CColorPickerCB): its items, the
// item state map (1 drawn normally, 0 drawn grey), how each item is drawn, and the list's prefix
// search. Grey items stay selectable; the page decides what a pick of one means.
//
// Thread: the dialog thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Colours of an item as the window draws them.
enum class SimPickerText : std::uint8_t {
    kBlack,
    kGrey,               // RGB (150, 150, 150)
    kInverseWindowText,  // the window-text colour with its 24 colour bits flipped
};
enum class SimPickerFill : std::uint8_t {
    kNone,       // a grey selected item is not filled
    kHighlight,  // the system's highlight colour
    kWindow,     // the system's window colour
};
inline constexpr std::uint32_t SIM_PICKER_GREY = 0x969696;

struct SimPickerDraw {
    SimPickerText text;
    SimPickerFill fill;
    bool focus_rect;
    friend bool operator==(const SimPickerDraw&, const SimPickerDraw&) = default;
};
// How an item is drawn from its enabled flag, whether it is selected and whether it has focus.
SimPickerDraw SimPickerDrawState(bool enabled, bool selected, bool focused);

class CColorPickerCB {
  public:
    // ---- The list ----
    int AddString(std::string_view text);  // appended; its index
    // Inserted before index (index = count or -1: appended); its index, -1 for an index beyond.
    int InsertString(int index, std::string_view text);
    // Removes item index; the count left, or -1 for an index outside (nothing changed). A
    // selection on the item is dropped; one behind it moves up with its item.
    int DeleteString(int index);
    void ResetContent();  // empties the list (not the state map)
    int GetCount() const { return static_cast<int>(items_.size()); }
    std::string GetText(int index) const;  // empty outside
    // -1: nothing selected. Returns the index, or -1 for an index outside (selection cleared).
    int SetCurSel(int index);
    int GetCurSel() const { return selected_; }
    // Item data (0 unless set); SetItemData returns false for an index outside.
    bool SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;

    // The first item from start + 1 on, wrapping round to item 0 and up to start, whose text
    // begins with text (ASCII letters compared without case); start -1 searches from item 0.
    // -1 when none does. An empty text matches no item.
    int FindStringPrefix(int start, std::string_view text) const;

    // ---- The item state map ----
    // The enabled flag of text; a text the map does not hold is entered with 0.
    int StateOf(std::string_view text);
    void SetState(std::string_view text, int flag);
    void ClearStates() { states_.clear(); }
    // Every text in the map gets flag.
    void EnableAllItems(int flag);

    // How item index is drawn (selected and focused as the control says); {kBlack, kWindow,
    // false} for an index outside. Enters an unknown text with 0, as the lookup does.
    SimPickerDraw DrawItem(int index, bool selected, bool focused);

  private:
    struct Item {
        std::string text;
        std::intptr_t data = 0;
    };
    std::vector<Item> items_;
    int selected_ = -1;
    std::map<std::string, int, std::less<>> states_;  // ordered by byte comparison
};
