/*
 * Keeps a plain list of items with text and data, a selection index that InsertString and
 * DeleteString shift so it stays on the same item, and a text-keyed state map that decides how
 * each item is drawn. DrawItem looks an item's text up in that map, entering unknown texts with 0,
 * and passes the result to SimPickerDrawState. FindStringPrefix searches the list circularly with
 * an ASCII case-blind prefix test.
 */
#include "sim_picker.h"

namespace {

// Only A-Z are lowered; every other byte, including non-ASCII letters, must match exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An empty prefix gives true here, but FindStringPrefix turns empty text away before calling this.
bool BeginsWith(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A selected grey item gets no fill rather than the highlight, so it reads as not picked; the
// focus rectangle is drawn only for enabled items.
SimPickerDraw SimPickerDrawState(bool enabled, bool selected, bool focused) {
    SimPickerDraw draw{};
    if (selected) {
        draw.text = enabled ? SimPickerText::kInverseWindowText : SimPickerText::kGrey;
        draw.fill = enabled ? SimPickerFill::kHighlight : SimPickerFill::kNone;
    } else {
        draw.text = enabled ? SimPickerText::kBlack : SimPickerText::kGrey;
        draw.fill = SimPickerFill::kWindow;
    }
    draw.focus_rect = focused && enabled;
    return draw;
}

int CColorPickerCB::AddString(std::string_view text) {
    items_.push_back(Item{std::string(text), 0});
    return static_cast<int>(items_.size()) - 1;
}

int CColorPickerCB::InsertString(int index, std::string_view text) {
    // Any negative index appends, not just -1.
    if (index < 0 || index == GetCount()) {
        return AddString(text);
    }
    if (index > GetCount()) {
        return -1;
    }
    items_.insert(items_.begin() + index, Item{std::string(text), 0});
    // The selection moves with its item, e.g. selected 2, insert at 1: selected becomes 3.
    if (selected_ >= index) {
        ++selected_;
    }
    return index;
}

int CColorPickerCB::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) {
        return -1;
    }
    items_.erase(items_.begin() + index);
    // Removing the selected item leaves nothing selected; a selection behind it drops by one.
    if (selected_ == index) {
        selected_ = -1;
    } else if (selected_ > index) {
        --selected_;
    }
    return GetCount();
}

// The state map survives, so refilled texts keep their flags.
void CColorPickerCB::ResetContent() {
    items_.clear();
    selected_ = -1;
}

std::string CColorPickerCB::GetText(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)].text
                                            : std::string();
}

int CColorPickerCB::SetCurSel(int index) {
    // An index outside clears the selection and returns -1.
    selected_ = index >= 0 && index < GetCount() ? index : -1;
    return selected_;
}

bool CColorPickerCB::SetItemData(int index, std::intptr_t data) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    items_[static_cast<std::size_t>(index)].data = data;
    return true;
}

std::intptr_t CColorPickerCB::GetItemData(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)].data : 0;
}

int CColorPickerCB::FindStringPrefix(int start, std::string_view text) const {
    const int count = GetCount();
    if (text.empty() || count == 0) {
        return -1;
    }
    // The search begins just after start, so start itself is tried last, e.g. count 5, start 4:
    // indices 0,1,2,3,4. An out-of-range start searches from 0.
    const int first = start >= 0 && start < count ? start + 1 : 0;
    for (int step = 0; step < count; ++step) {
        const int index = (first + step) % count;
        if (BeginsWith(items_[static_cast<std::size_t>(index)].text, text)) {
            return index;
        }
    }
    return -1;
}

// The transparent std::less<> lets a string_view key find an entry without building a string; a
// miss inserts 0, which is why this is not const.
int CColorPickerCB::StateOf(std::string_view text) {
    const auto found = states_.find(text);
    if (found != states_.end()) {
        return found->second;
    }
    states_.emplace(std::string(text), 0);
    return 0;
}

void CColorPickerCB::SetState(std::string_view text, int flag) {
    const auto found = states_.find(text);
    if (found != states_.end()) {
        found->second = flag;
    } else {
        states_.emplace(std::string(text), flag);
    }
}

// Only texts already in the map change; a list item never looked up still reads 0 later.
void CColorPickerCB::EnableAllItems(int flag) {
    for (auto& [text, state] : states_) {
        state = flag;
    }
}

// An index outside returns the default face without touching the state map.
SimPickerDraw CColorPickerCB::DrawItem(int index, bool selected, bool focused) {
    if (index < 0 || index >= GetCount()) {
        return {SimPickerText::kBlack, SimPickerFill::kWindow, false};
    }
    const int state = StateOf(items_[static_cast<std::size_t>(index)].text);
    return SimPickerDrawState(state != 0, selected, focused);
}
