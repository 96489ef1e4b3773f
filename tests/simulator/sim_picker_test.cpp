// The sensor model list: the item state map, how items are drawn, and the prefix search.
#include <gtest/gtest.h>

#include "sim_picker.h"

namespace {

// Read across the cases: a disabled item is always grey and never shows focus, and the highlight
// fill needs both enabled and selected, while a selected disabled item gets no fill at all.
TEST(SimPicker, DrawStateFollowsEnabledSelectedAndFocus) {
    const struct {
        bool enabled, selected, focused;
        SimPickerDraw draw;
    } cases[] = {
        {true, true, true, {SimPickerText::kInverseWindowText, SimPickerFill::kHighlight, true}},
        {true, true, false, {SimPickerText::kInverseWindowText, SimPickerFill::kHighlight, false}},
        {false, true, true, {SimPickerText::kGrey, SimPickerFill::kNone, false}},
        {true, false, false, {SimPickerText::kBlack, SimPickerFill::kWindow, false}},
        {true, false, true, {SimPickerText::kBlack, SimPickerFill::kWindow, true}},
        {false, false, true, {SimPickerText::kGrey, SimPickerFill::kWindow, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimPickerDrawState(c.enabled, c.selected, c.focused), c.draw)
            << c.enabled << c.selected << c.focused;
    }
}

// States are kept in a map keyed by the item's text, not its index, so they survive the list being
// emptied and refilled.
TEST(SimPicker, UnknownTextsAreEnteredGreyAndEnableAllLightsEveryItem) {
    CColorPickerCB list;
    list.AddString("Disconnect");
    list.AddString("KWV");
    list.AddString("Vexon1927i");
    list.SetState("Disconnect", 1);
    // "KWV" is not in the map: drawn grey and entered with 0.
    EXPECT_EQ(list.DrawItem(1, false, false).text, SimPickerText::kGrey);
    EXPECT_EQ(list.StateOf("KWV"), 0);
    EXPECT_EQ(list.DrawItem(0, false, false).text, SimPickerText::kBlack);
    // A grey item can still be selected; the page decides what its pick means.
    EXPECT_EQ(list.SetCurSel(2), 2);
    EXPECT_EQ(list.DrawItem(2, true, true).fill, SimPickerFill::kNone);

    // EnableAllItems writes the given state for every text in the list, including "KWV", which had
    // no entry before.
    list.EnableAllItems(1);
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.StateOf(list.GetText(i)), 1) << i;
        EXPECT_EQ(list.DrawItem(i, false, false).text, SimPickerText::kBlack) << i;
    }
    list.EnableAllItems(0);
    EXPECT_EQ(list.StateOf("Disconnect"), 0);
    // Emptying the list keeps the map; ClearStates empties it.
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
    list.SetState("KWV", 1);
    list.ClearStates();
    EXPECT_EQ(list.StateOf("KWV"), 0);
}

// The matching ignores case, so "kwv" finds "KWV". The item's text must start with the whole
// search text, so "Vexon8027i G " with its trailing space finds nothing. An empty text finds
// nothing either.
TEST(SimPicker, PrefixSearchStartsAfterTheGivenItemAndWraps) {
    CColorPickerCB list;
    for (const char* text : {"Disconnect", "KWV", "Vexon8027i G", "Vexon8077i", "zOZOR97"}) {
        list.AddString(text);
    }
    const struct {
        int start;
        const char* text;
        int found;
    } cases[] = {
        {0, "kwv", 1},  {0, "vexon80", 2}, {2, "vexon80", 3}, {3, "vexon80", 2},
        {0, "disc", 0}, {-1, "disc", 0},   {0, "ZOZOR", 4},   {0, "Vexon8027i G ", -1},
        {0, "", -1},    {-1, "", -1},      {0, "x", -1},      {7, "kwv", 1},
    };
    // Tracing "vexon80": from 2 the next match is 3, and from 3 the search wraps round to 2. From
    // 0, "disc" comes back to item 0 itself. Starts of -1 and 7 still find the first match from
    // the top.
    for (const auto& c : cases) {
        EXPECT_EQ(list.FindStringPrefix(c.start, c.text), c.found)
            << c.start << " \"" << c.text << '"';
    }
}

TEST(SimPicker, InsertAndDeleteKeepTheSelectionOnItsItem) {
    CColorPickerCB list;
    list.AddString("Disconnect");
    list.AddString("A");
    list.AddString("B");
    list.SetCurSel(2);
    // The page's move: "Disconnect" after the found item, then the top one deleted.
    EXPECT_EQ(list.InsertString(3, "Disconnect"), 3);
    // InsertString returns the new index and DeleteString returns the count left. Removing item 0
    // moves the selection from 2 to 1, so it stays on "B".
    EXPECT_EQ(list.DeleteString(0), 3);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.GetText(1), "B");
    EXPECT_EQ(list.GetText(2), "Disconnect");
    EXPECT_EQ(list.InsertString(0, "top"), 0);
    EXPECT_EQ(list.GetCurSel(), 2);
    // Deleting the selected item itself leaves no selection. Out-of-range deletes, inserts and
    // SetItemData all fail, and GetText on such an index returns an empty string.
    EXPECT_EQ(list.DeleteString(2), 3);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.DeleteString(3), -1);
    EXPECT_EQ(list.InsertString(5, "far"), -1);
    EXPECT_TRUE(list.SetItemData(0, -1));
    EXPECT_EQ(list.GetItemData(0), -1);
    EXPECT_FALSE(list.SetItemData(9, 1));
    EXPECT_EQ(list.GetText(9), "");
}

}  // namespace
