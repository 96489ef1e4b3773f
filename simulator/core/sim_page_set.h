// The sensor pages' own objects, one per page of the tab sheet: the analog pages
// (CCDlg_SensorAnalog) and the digital pages (CCDlg_SensorQDX) by page number, their start (each
// page's list gets one selection change, so every channel connects its first sensor) and the
// 500 ms tick (the kind follow-up before each analog push).
//
// Thread: the dialog thread.
#pragma once

#include <map>
#include <memory>

#include "sim_page_analog.h"
#include "sim_page_digital.h"
#include "sim_tabs.h"

class SimSensorPageSet {
  public:
    // Makes one page object per page of sheet (its channel, kind and page number) and runs each
    // one's OnInitDialog. Once: a second call changes nothing.
    void Make(const CTabSheet& sheet);
    // Every page in page-number order gets the selection change of its list (the blank item).
    void SelectAll();
    // The 500 ms tick over sheet: SimPushAllPages with the pages' follow-ups.
    void Tick(const CTabSheet& sheet);

    // The page object of page number; null when that page is not of the kind or not made.
    CCDlg_SensorAnalog* Analog(int page_number);
    CCDlg_SensorQDX* Digital(int page_number);

  private:
    std::map<int, std::unique_ptr<CCDlg_SensorAnalog>> analog_;
    std::map<int, std::unique_ptr<CCDlg_SensorQDX>> digital_;
};
