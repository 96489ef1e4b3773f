/*
 * Owns one page object per tab-sheet page, keyed by page number in separate analog and digital
 * maps. The objects are created and initialised once from the sheet, started by running each
 * page's selection handler, and on every tick all pages are pushed, with analog pages syncing
 * their kind first. Lookups return null for numbers absent from the matching map.
 */
#include "sim_page_set.h"

#include "sim_connect.h"

void SimSensorPageSet::Make(const CTabSheet& sheet) {
    // A non-empty map means Make has already run, so a second call adds nothing.
    if (!analog_.empty() || !digital_.empty()) {
        return;
    }
    for (int index = 0; index < sheet.count(); ++index) {
        const SimTabPage& page = sheet.page(index);
        if (page.kind == SIM_PAGE_KIND_ANALOG) {
            auto made = std::make_unique<CCDlg_SensorAnalog>(page.channel, page.page_number);
            made->OnInitDialog();
            analog_.emplace(page.page_number, std::move(made));
        } else if (page.kind == SIM_PAGE_KIND_DIGITAL) {
            auto made = std::make_unique<CCDlg_SensorQDX>(page.channel, page.page_number);
            made->OnInitDialog();
            digital_.emplace(page.page_number, std::move(made));
        }
    }
}

void SimSensorPageSet::SelectAll() {
    auto analog = analog_.begin();
    auto digital = digital_.begin();
    while (analog != analog_.end() || digital != digital_.end()) {
        // Merges the two key-sorted maps, so handlers run in ascending page number. An analog page
        // and a digital page with the same number run digital first, because equal keys take the
        // else branch.
        const bool analog_next = digital == digital_.end() ||
                                 (analog != analog_.end() && analog->first < digital->first);
        if (analog_next) {
            (analog++)->second->OnSensorSeriesChange();
        } else {
            (digital++)->second->OnSensorSeriesChange();
        }
    }
}

void SimSensorPageSet::Tick(const CTabSheet& sheet) {
    SimPushHooks hooks;
    // The hook captures this, so the page set must outlive the SimPushAllPages call. A page with
    // no analog object is skipped.
    hooks.before_analog = [this](const SimTabPage& page) {
        if (CCDlg_SensorAnalog* analog = Analog(page.page_number)) {
            analog->SyncKind();
        }
    };
    SimPushAllPages(sheet, hooks);
}

CCDlg_SensorAnalog* SimSensorPageSet::Analog(int page_number) {
    const auto found = analog_.find(page_number);
    return found == analog_.end() ? nullptr : found->second.get();
}

CCDlg_SensorQDX* SimSensorPageSet::Digital(int page_number) {
    const auto found = digital_.find(page_number);
    return found == digital_.end() ? nullptr : found->second.get();
}
