#include "ui_screen_conc_curve.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app_format.h"
#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

namespace {

constexpr std::uint8_t kMaxPoints = 5;
constexpr std::uint8_t kTempBlock = 6;
constexpr std::uint8_t kFirstTemp = 5;
constexpr float kStrictStep = 1e-6F;
constexpr float kEqual = 1e-19F;
constexpr std::uint16_t kTextCond = 1411;
constexpr std::uint16_t kTextFirstT = 1040;  // "T2" .. "T5"
constexpr std::uint16_t kTextNotFollow = 3190;
constexpr std::uint16_t kTextT1Order = 3191;
constexpr std::uint16_t kTextNotIncreasing = 3192;
constexpr std::uint16_t kTextEscape = 3786;

float Conc(const ConcCurveTable& t, std::uint8_t c) {
    return t.values[c];
}
float Temp(const ConcCurveTable& t, std::uint8_t k) {
    return t.values[kFirstTemp + kTempBlock * k];
}
float Cond(const ConcCurveTable& t, std::uint8_t k, std::uint8_t c) {
    return t.values[kFirstTemp + kTempBlock * k + 1 + c];
}
std::uint8_t Points(std::uint8_t count) {
    return count < 2 ? 2 : count > kMaxPoints ? kMaxPoints : count;
}

bool Rising(float (*value)(const ConcCurveTable&, std::uint8_t), const ConcCurveTable& t,
            std::uint8_t count) {
    for (std::uint8_t i = 1; i < count; ++i) {
        if (value(t, i) - value(t, i - 1) < kStrictStep) {
            return false;
        }
    }
    return true;
}

void Append(char16_t* message, std::size_t capacity, const char16_t* text) {
    std::size_t n = 0;
    while (n < capacity && message[n] != 0) {
        ++n;
    }
    if (n < capacity) {
        GUI_CopyText16(message + n, capacity - n, text);
    }
}
void AppendText(char16_t* message, std::size_t capacity, std::uint16_t text_id) {
    GUI_AppendTextPath(message, capacity, {text_id});
}

}  // namespace

char16_t UiConcCurveMessage[UI_CONC_MESSAGE_UNITS];

std::uint8_t UI_ConcCurve_Decimals(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude <= 1e-12F) {
        return 3;
    }
    std::uint8_t decimals = magnitude < 9.99948F   ? 3
                            : magnitude < 99.9948F ? 2
                            : magnitude < 999.948F ? 1
                                                   : 0;
    if (value < 0 && decimals > 0) {
        --decimals;
    }
    return decimals;
}

std::size_t UI_ConcCurve_FormatNumber(float value, char* out, std::size_t out_size) {
    return APP_FORMAT_FixedDouble(value, UI_ConcCurve_Decimals(value), out, out_size);
}

ConcPrefix UI_ConcCurve_CondPrefix(float value) {
    const double v = value < 0 ? 0.0 : value;
    if (v < 1e-6 - 5e-11) {
        return CONC_PREFIX_NANO;
    }
    if (v < 1e-3 - 5e-8) {
        return CONC_PREFIX_MICRO;
    }
    if (v < 1 - 5e-5) {
        return CONC_PREFIX_MILLI;
    }
    return CONC_PREFIX_UNIT;
}

float UI_ConcCurve_PrefixFactor(ConcPrefix prefix) {
    switch (prefix) {
        case CONC_PREFIX_NANO:
            return 1e9F;
        case CONC_PREFIX_MICRO:
            return 1e6F;
        case CONC_PREFIX_MILLI:
            return 1e3F;
        case CONC_PREFIX_UNIT:
            break;
    }
    return 1.0F;
}

ConcPrefix UI_ScreenConcCurve_FormatCond(char16_t* buffer, std::size_t capacity, float value) {
    const float v = value < 0 ? 0.0F : value;
    const ConcPrefix prefix = UI_ConcCurve_CondPrefix(v);
    char text[32];
    UI_ConcCurve_FormatNumber(v * UI_ConcCurve_PrefixFactor(prefix), text, sizeof text);
    GUI_WidenText(buffer, capacity, text);
    if (prefix != CONC_PREFIX_UNIT) {
        GUI_AppendTextPath(buffer, capacity,
                           {UI_OptionList_TextOf(UI_OPTION_LIST_PREFIX_LETTERS, prefix)});
    }
    return prefix;
}

float UI_ConcCurve_StoredCond(float value) {
    const float v = value < 0 ? 0.0F : value;
    const ConcPrefix prefix = UI_ConcCurve_CondPrefix(v);
    const float factor = UI_ConcCurve_PrefixFactor(prefix);
    const float shown = UI_ConcCurve_StoredHeader(v * factor);
    return shown / factor;
}

float UI_ConcCurve_StoredHeader(float value) {
    char text[32];
    const std::size_t length = UI_ConcCurve_FormatNumber(value, text, sizeof text);
    float shown = 0.0F;
    std::from_chars(text, text + length, shown);  // locale independent
    return shown;
}

std::uint8_t UI_ConcCurve_ValidateTable(const ConcCurveTable& t, char16_t* message,
                                        std::size_t capacity) {
    message[0] = 0;
    const std::uint8_t n = Points(t.concentration_points);
    const std::uint8_t m = Points(t.temperature_points);
    const bool conc_ok = Rising(Conc, t, n);
    const bool temp_ok = Rising(Temp, t, m);
    if (!conc_ok || !temp_ok) {
        Append(message, capacity,
               !conc_ok && !temp_ok ? u"Conc,Temp"
               : !conc_ok           ? u"Conc"
                                    : u"Temp");
        Append(message, capacity, u" ");
        AppendText(message, capacity, kTextNotIncreasing);
    } else {
        int sum = 0;
        int step = 0;
        for (std::uint8_t c = 1; c < n; ++c) {
            const float diff = Cond(t, 0, c) - Cond(t, 0, c - 1);
            step = std::fabs(diff) <= kEqual ? step : diff > 0 ? 1 : -1;
            sum += step;
        }
        if (sum != n - 1 && sum != -(n - 1)) {
            AppendText(message, capacity, kTextT1Order);
        } else {
            const int direction = sum > 0 ? 1 : -1;
            bool first = true;
            for (std::uint8_t k = 1; k < m; ++k) {
                bool follows = true;
                for (std::uint8_t c = 1; c < n; ++c) {
                    const float diff = Cond(t, k, c) - Cond(t, k, c - 1);
                    if (std::fabs(diff) <= kEqual || (diff > 0 ? 1 : -1) != direction) {
                        follows = false;
                    }
                }
                if (follows) {
                    continue;
                }
                if (first) {
                    AppendText(message, capacity, kTextCond);
                    Append(message, capacity, u"@");
                    first = false;
                } else {
                    Append(message, capacity, u",");
                }
                AppendText(message, capacity, static_cast<std::uint16_t>(kTextFirstT + k - 1));
            }
            if (!first) {
                Append(message, capacity, u" ");
                AppendText(message, capacity, kTextNotFollow);
            }
        }
    }
    if (message[0] == 0) {
        return 1;
    }
    Append(message, capacity, u" ");
    AppendText(message, capacity, kTextEscape);
    return 0;
}

std::uint8_t UI_ScreenConcCurve_Validate() {
    return UI_ConcCurve_ValidateTable(UiEditCopies.conc, UiConcCurveMessage, UI_CONC_MESSAGE_UNITS);
}

std::uint32_t UI_ScreenConcCurve_Save(MenuItemWidget* /*item*/) {
    ConcCurveTable* live = APP_SETTINGS_GetConcTable();
    *live = UiEditCopies.conc;
    APP_SETTINGS_SaveGroup138(live);
    GUI_WidenText(GUI_GetDynamicText(UI_CONC_NAME_TEXT), GUI_DYNAMIC_TEXT_UNITS, live->name);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    setup_rows::StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenConcCurve_Discard(MenuItemWidget* item) {
    UiEditCopies.conc = *APP_SETTINGS_GetConcTable();
    return UI_Item_PostValueEvent(item);
}
