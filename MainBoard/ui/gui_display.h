// The graphics engine as a whole: its start-up, the display lock, the front end's copy of the
// frame and the display mirror for PNG snapshots.
//
// The display lock guards the frame buffer, the drawing state, the touch areas and the touch
// calibration. The application task holds it while it draws (each UI step; each drawing call at
// start-up) and may hold it across kernel calls, because the other threads that take it (the
// front end for a copy, GUI_TouchFindArea for a lookup) never wait on the kernel while they hold
// it. A task that finds it taken waits as a blocking call (RtosPlatformMutex): the tick and the
// other tasks go on while the front end's thread holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "gui_draw.h"
#include "rtos_osal_win32.h"

// The display lock: a mutex that knows its owner, so that debug builds can check that drawing
// happens under it.
class GuiDisplayMutex {
  public:
    void lock() {
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock() {
        if (!mutex_.try_lock()) {
            return false;
        }
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() {
        owner_.store(std::thread::id{}, std::memory_order_relaxed);
        mutex_.unlock();
    }
    // True on the thread that holds the lock (only that thread can see its own id stored).
    bool held_by_caller() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

  private:
    RtosPlatformMutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

// The display lock. Any thread; hold it in a scoped guard.
GuiDisplayMutex& GUI_DisplayLock();

// Start-up of the engine: context (320 x 240, stride 160), dirty tracking on, origin (0, 0), clip
// rectangle and page window the whole screen, every row dirty over its full width and the whole
// frame colour 15 (every byte 0xFF); no touch area, no calibration corner, calibration invalid;
// the page interpreter reset (no display object, background picture or hook, nothing
// highlighted); UiLanguage 0 and the item reader's colour adjustment set (lighten through the grey
// 17k, darken with GUI_DarkenColour). Application task, display lock held.
void GUI_Initialize();

// When anything was drawn since the last call (or since start-up), converts the frame to RGB565
// (colour k as the grey 17k: red 17k >> 3, green 17k >> 2, blue 17k >> 3) and hands it to the
// runtime's display mirror (VT_WIN32_GRAPHICS_RefreshBitmap); otherwise hands over nothing.
// Application task, display lock held (at the end of a UI step).
void GUI_MirrorFrame();

// The front end's copy: when the display lock is free, copies the 38,400 frame bytes into
// `destination` (caller's, at least GUI_FRAME_BYTES) and returns true; while the application task
// draws it returns false at once and the caller keeps its last copy. Any thread that does not
// hold the lock.
bool GUI_CopyFrame(std::uint8_t* destination);
