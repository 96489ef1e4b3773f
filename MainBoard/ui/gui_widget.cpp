/*
 * Serves every widget from fixed slots and walks widget trees breadth first. All pools share one
 * static slot array, carved into contiguous runs in kPools order. Each pool keeps a singly linked
 * free chain that is taken at the head and refilled at the tail, and SlotOf maps any pointer back
 * to its pool by the same order. The walks share a fixed queue that counts every widget pushed
 * during one walk. Releasing a widget zeroes its slot, so the walks queue a widget's children
 * before anything may release it.
 */
#include "gui_widget.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "vt_win32_exit.h"

namespace {

// A slot: the free-chain link, then the widget.
struct alignas(std::max_align_t) WidgetSlot {
    // Next free slot in the pool's chain; null for a taken slot and for the tail.
    WidgetSlot* link;
    // Aligned so any widget record placed here starts suitably aligned.
    alignas(std::max_align_t) std::byte widget[GUI_WIDGET_BYTES];
};

struct PoolRow {
    GuiPool pool;
    const char* name;
    std::uint16_t slots;
};

// Row order sets where each pool's slots lie in g_slots, and SlotOf relies on it. The lookup
// kPools[pool] also needs row i to name pool i; the static_assert checks only the count.
constexpr PoolRow kPools[] = {
    {GUI_POOL_SCREENS, "screens", 10},
    {GUI_POOL_MENU_ITEMS, "menu items", 100},
    {GUI_POOL_SOFTKEY_BARS, "soft-key bars", 50},
    {GUI_POOL_ELEMENTS, "display elements", 50},
    {GUI_POOL_VALUE_FIELDS, "value fields", 20},
    {GUI_POOL_TAGS, "tags", 20},
    {GUI_POOL_PAGERS, "pagers", 5},
    {GUI_POOL_PAGED_LISTS, "paged lists", 5},
    {GUI_POOL_OPTION_SELECTORS, "option selectors", 5},
    {GUI_POOL_NUMBER_EDITORS, "number editors", 5},
    {GUI_POOL_DROPDOWNS, "drop-down lists", 5},
    {GUI_POOL_NOTES, "note popups", 10},
    {GUI_POOL_KEYBOARD_EDITORS, "keyboard editors", 5},
    {GUI_POOL_CHECK_LISTS, "check lists", 2},
    {GUI_POOL_TREND_CHARTS, "trend charts", 4},
};
static_assert(std::size(kPools) == GUI_POOL_COUNT);

// Evaluated at compile time to size g_slots: 296 with the counts above.
constexpr std::size_t TotalSlots() {
    std::size_t total = 0;
    for (const PoolRow& row : kPools) {
        total += row.slots;
    }
    return total;
}

struct WidgetPool {
    WidgetSlot* first;  // the pool's slots in g_slots
    // Free chain: takes read head, releases link after tail.
    WidgetSlot* head;
    WidgetSlot* tail;
    std::uint32_t free_count;
};

WidgetSlot g_slots[TotalSlots()];
WidgetPool g_pools[GUI_POOL_COUNT];

// Stops the program: a screen broke a limit it must keep.
[[noreturn]] void Stop(const char* what, const char* name);
bool ValidPool(GuiPool pool);
WidgetSlot* SlotOf(void* widget, GuiPool* pool);

// The fixed queue of the breadth-first walks.
class WalkQueue {
  public:
    // Entries are never reused: count_ counts every widget pushed during one walk, not how many
    // are waiting, so GUI_WALK_LIMIT bounds the size of the walked tree.
    explicit WalkQueue(const char* walk) : walk_(walk) {}
    void Push(WidgetHeader* widget) {
        if (count_ == GUI_WALK_LIMIT) {
            Stop("walk queue full", walk_);
        }
        entries_[count_++] = widget;
    }
    void PushChildren(const WidgetHeader* widget) {
        for (WidgetHeader* child = widget->child; child != nullptr; child = child->next) {
            Push(child);
        }
    }
    bool Empty() const { return read_ == count_; }
    WidgetHeader* Pop() { return entries_[read_++]; }

  private:
    const char* walk_;
    std::array<WidgetHeader*, GUI_WALK_LIMIT> entries_{};
    std::uint8_t count_ = 0;
    std::uint8_t read_ = 0;
};

// Ids kept by UI_Screen_ClearKeepNavigation, compared by value.
constexpr std::uint32_t kNavigationItems[] = {WID_HOME_KEY, WID_PATH_KEY,   WID_DROPDOWN, 12370,
                                              WID_PAGE_UP,  WID_PAGE_DOWN,  WID_BACK_KEY, 12506,
                                              WID_PAGER,    WID_SOFTKEY_BAR};
bool IsNavigationItem(std::uint32_t id);

}  // namespace

void GUI_InitializePools() {
    // Zeroing first also leaves each pool's last link null, which ends the chain. Pools follow one
    // another in kPools order: screens take slots 0..9, menu items 10..109.
    std::memset(static_cast<void*>(g_slots), 0, sizeof(g_slots));
    WidgetSlot* next = g_slots;
    for (const PoolRow& row : kPools) {
        WidgetPool& pool = g_pools[row.pool];
        pool.first = next;
        for (std::uint16_t k = 0; k + 1 < row.slots; ++k) {
            next[k].link = &next[k + 1];
        }
        pool.head = next;
        pool.tail = next + row.slots - 1;
        pool.free_count = row.slots;
        next += row.slots;
    }
}

std::uint16_t GUI_PoolSlotCount(GuiPool pool) {
    return ValidPool(pool) ? kPools[pool].slots : 0;
}

std::uint32_t GUI_PoolFreeCount(GuiPool pool) {
    return ValidPool(pool) ? g_pools[pool].free_count : 0;
}

const char* GUI_PoolName(GuiPool pool) {
    return ValidPool(pool) ? kPools[pool].name : "unknown";
}

void* GUI_PoolTake(GuiPool pool) {
    if (!ValidPool(pool)) {
        Stop("no such widget pool", "?");
    }
    // With a pool of 4, as for trend charts, the fourth take stops the program, so at most 3 are
    // out at once.
    WidgetPool& p = g_pools[pool];
    // The last free slot stays chained: a release links after the tail while a take reads the
    // head, so handing it out would leave the chain without an end.
    if (p.free_count <= 1 || p.head == nullptr) {
        Stop("widget pool exhausted", kPools[pool].name);
    }
    WidgetSlot* slot = p.head;
    p.head = slot->link;
    // The widget bytes were zeroed at start-up or by the last release; only the link needs
    // clearing.
    slot->link = nullptr;
    --p.free_count;
    return slot->widget;
}

void GUI_PoolRelease(void* widget) {
    GuiPool pool = GUI_POOL_COUNT;
    WidgetSlot* slot = SlotOf(widget, &pool);
    if (slot == nullptr) {
        return;
    }
    WidgetPool& p = g_pools[pool];
    // Zeroing the whole slot also nulls its link, so the released slot ends the chain. An empty
    // chain (null head) takes it as its first entry.
    std::memset(static_cast<void*>(slot), 0, sizeof(WidgetSlot));
    if (p.tail != nullptr) {
        p.tail->link = slot;
    }
    p.tail = slot;
    if (p.head == nullptr) {
        p.head = slot;
    }
    ++p.free_count;
}

GuiPool GUI_PoolOf(const void* widget) {
    GuiPool pool = GUI_POOL_COUNT;
    return SlotOf(const_cast<void*>(widget), &pool) != nullptr ? pool : GUI_POOL_COUNT;
}

std::uint32_t GUI_ReleasePooled(WidgetHeader* widget) {
    GUI_PoolRelease(widget);
    return 1;
}

void GUI_AppendChild(WidgetHeader* parent, WidgetHeader* child) {
    // child's next is reset before linking, so the child cannot bring a sibling list along. The
    // walk to the end costs one step per existing child.
    child->parent = parent;
    child->depth = static_cast<std::uint8_t>(parent->depth + 1);
    child->next = nullptr;
    WidgetHeader** link = &parent->child;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = child;
}

void GUI_PrependChild(WidgetHeader* parent, WidgetHeader* child) {
    child->parent = parent;
    child->depth = static_cast<std::uint8_t>(parent->depth + 1);
    // Any list child was linked into before is dropped from its next.
    child->next = parent->child;
    parent->child = child;
}

WidgetHeader* GUI_FindWidget(WidgetHeader* root, std::uint32_t key, WidgetPredicateFn predicate) {
    if (root == nullptr || predicate == nullptr) {
        return nullptr;
    }
    WalkQueue queue("GUI_FindWidget");
    queue.Push(root);
    while (!queue.Empty()) {
        WidgetHeader* widget = queue.Pop();
        // Order matters: PushChildren reads the header's child and next, which a releasing
        // predicate zeroes.
        queue.PushChildren(widget);
        if (predicate(widget, key) == 1) {
            return widget;
        }
    }
    return nullptr;
}

std::uint32_t GUI_Broadcast(WidgetHeader* root, const AppEvent* event) {
    if (root == nullptr || event == nullptr) {
        return 1;
    }
    WalkQueue queue("GUI_Broadcast");
    // The root itself is not handled. Each handler runs before its widget's children are queued; a
    // handler that releases its widget through the pool zeroes the header, so that subtree is not
    // visited.
    queue.PushChildren(root);
    while (!queue.Empty()) {
        WidgetHeader* widget = queue.Pop();
        if (widget->enabled != 0 && widget->handler != nullptr) {
            widget->handler(widget, event);
        }
        queue.PushChildren(widget);
    }
    return 1;
}

std::uint32_t GUI_MatchId(WidgetHeader* widget, std::uint32_t key) {
    return widget->id == key ? 1 : 0;
}

std::uint32_t GUI_MatchLink(WidgetHeader* widget, std::uint32_t key) {
    const bool child = widget->child != nullptr && widget->child->id == key;
    const bool next = widget->next != nullptr && widget->next->id == key;
    return child || next ? 1 : 0;
}

std::uint32_t GUI_ReleaseWidget(WidgetHeader* widget, std::uint32_t) {
    if (widget->release != nullptr) {
        widget->release(widget);
    }
    // Always answers 2, so GUI_FindWidget walks the whole tree and releases every widget in it.
    return 2;
}

void GUI_ReleaseTree(WidgetHeader* root) {
    // Only root is queued, so root's own next siblings are not visited.
    GUI_FindWidget(root, 0, GUI_ReleaseWidget);
}

std::uint32_t GUI_DestroyChildren(WidgetHeader* screen) {
    WidgetHeader* child = screen->child;
    WidgetHeader* keep = nullptr;
    // The soft-key bar is kept only when it is the first child; one further down the list is
    // released with the rest.
    if (child != nullptr && child->id == WID_SOFTKEY_BAR) {
        keep = child;
        child = child->next;
        keep->next = nullptr;
    }
    while (child != nullptr) {
        WidgetHeader* next = child->next;
        child->next = nullptr;  // release the child's own subtree only
        GUI_ReleaseTree(child);
        child = next;
    }
    screen->child = keep;
    return 1;
}

void GUI_UnlinkAndRelease(WidgetHeader* widget) {
    WidgetHeader* parent = widget->parent;
    if (parent != nullptr && parent != widget) {
        // holder is the first widget, breadth first from parent, whose child or next has widget's
        // id. Only a link that points at this widget itself is changed.
        WidgetHeader* holder = GUI_FindWidget(parent, widget->id, GUI_MatchLink);
        if (holder != nullptr) {
            if (holder->child == widget) {
                holder->child = widget->next;
            } else if (holder->next == widget) {
                holder->next = widget->next;
            }
        }
    }
    widget->next = nullptr;
    GUI_ReleaseTree(widget);
}

WidgetHeader* UI_Widget_FindById(WidgetHeader* root, std::uint32_t id) {
    if (root == nullptr) {
        return nullptr;
    }
    WalkQueue queue("UI_Widget_FindById");
    queue.Push(root);
    while (!queue.Empty()) {
        WidgetHeader* widget = queue.Pop();
        if (widget->id == id) {
            return widget;
        }
        // Screens below the root are not entered: a child with an id in 0xA000..0xAFFF is only
        // compared, never queued. The root is entered whatever its id.
        for (WidgetHeader* child = widget->child; child != nullptr; child = child->next) {
            if (child->id < 0xA000 || child->id > 0xAFFF) {
                queue.Push(child);
            } else if (child->id == id) {
                return child;
            }
        }
    }
    return nullptr;
}

void UI_Screen_ClearKeepNavigation(WidgetHeader* screen) {
    WalkQueue queue("UI_Screen_ClearKeepNavigation");
    // Children are queued before screen->child is cleared and before any release, so the whole old
    // tree is still walked. Navigation items are appended in walk order with child and next
    // cleared, since their children are already queued. Every other widget is released on its own,
    // and its children are still visited from the queue.
    queue.PushChildren(screen);
    screen->child = nullptr;
    while (!queue.Empty()) {
        WidgetHeader* widget = queue.Pop();
        queue.PushChildren(widget);
        if (IsNavigationItem(widget->id)) {
            widget->child = nullptr;
            widget->next = nullptr;
            WidgetHeader** link = &screen->child;
            while (*link != nullptr) {
                link = &(*link)->next;
            }
            *link = widget;
            widget->parent = screen;
        } else if (widget->release != nullptr) {
            widget->release(widget);
        }
    }
}

namespace {

void Stop(const char* what, const char* name) {
    // Names the limit and the pool or walk on stderr, then exits; it never returns.
    std::fprintf(stderr, "UI: %s: %s\n", what, name);
    std::fflush(stderr);
    VT_WIN32_ExitWithoutStop_i(VT_WIN32_EXIT_ERROR_RUNTIME);
}

bool ValidPool(GuiPool pool) {
    return pool < GUI_POOL_COUNT;
}

WidgetSlot* SlotOf(void* widget, GuiPool* pool) {
    // A pointer inside g_slots is divided by the slot size and must equal that slot's widget start
    // exactly, so a pointer into the middle of a widget is rejected. The pool follows from the
    // running counts: index 115 lies past screens (10) and menu items (100), so it is a soft-key
    // bar slot.
    const auto* bytes = static_cast<const std::byte*>(widget);
    const auto* begin = reinterpret_cast<const std::byte*>(g_slots);
    if (bytes < begin || bytes >= begin + sizeof(g_slots)) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(bytes - begin) / sizeof(WidgetSlot);
    WidgetSlot* slot = &g_slots[index];
    if (static_cast<const void*>(slot->widget) != widget) {
        return nullptr;
    }
    std::size_t first = 0;
    for (const PoolRow& row : kPools) {
        if (index < first + row.slots) {
            *pool = row.pool;
            return slot;
        }
        first += row.slots;
    }
    return nullptr;
}

bool IsNavigationItem(std::uint32_t id) {
    for (std::uint32_t item : kNavigationItems) {
        if (item == id) {
            return true;
        }
    }
    return false;
}

}  // namespace
