// Shared by the settings files only: typed access to parameter elements and the field tables
// through which records are saved, loaded and applied to data items.
//
// A record's fields are rows {parameter, element step, member}: the element of a row is the
// record's base element + the row's step. Values travel as double between a member and a stored
// element; every integer the store holds and every float is exact in a double, so nothing is
// rounded on the way. The stored bytes are encoded and decoded by the parameter's value type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "app_confdata.h"
#include "app_data.h"

namespace settings {

inline constexpr DataItemId kNoItem = 0xFFFFFFFF;

// Reads element of id decoded by its value type (a byte string reads its first byte). The store's
// result: 1 valid; 0 out of range (the bound arrives) or refused (0 arrives).
std::uint8_t GetNumber(std::uint32_t id, std::uint32_t element, double* value);
// Encodes value by the parameter's value type (integers cut towards zero) and stores it. The
// store's result: 1 stored; 0 refused.
std::uint8_t SetNumber(std::uint32_t id, std::uint32_t element, double value);
// Reads a byte-string parameter into text (text_size bytes, at least its element size + 1);
// always zero-terminated. The store's result.
std::uint8_t GetText(std::uint32_t id, std::uint32_t element, char* text, std::size_t text_size);
// Stores text into a byte-string parameter: its characters up to the element size, the rest of
// the element zero. The store's result.
std::uint8_t SetText(std::uint32_t id, std::uint32_t element, const char* text);

template <typename T>
std::uint8_t Get(std::uint32_t id, std::uint32_t element, T* out) {
    double value = 0.0;
    const std::uint8_t result = GetNumber(id, element, &value);
    *out = static_cast<T>(value);
    return result;
}
template <typename T>
std::uint8_t Set(std::uint32_t id, std::uint32_t element, T value) {
    return SetNumber(id, element, static_cast<double>(value));
}

// Writes value into a data item of channel, converted to the item's type (float, byte, 16 or 32
// bits). 1 written, 0 refused.
std::uint8_t SetItem(DataItemId item, std::uint8_t channel, double value);
// Reads a data item of channel as a number; 0.0 when refused.
double GetItem(DataItemId item, std::uint8_t channel);

// ---- Field tables --------------------------------------------------------------------------

// One field of a record. load/save move the member between the record and the element; apply and
// fetch move it between the record and the row's data item (kNoItem: none).
struct FieldRow {
    std::uint16_t param;
    std::uint8_t step;  // added to the record's base element
    DataItemId item;
    std::uint8_t (*load)(void* record, std::uint32_t param, std::uint32_t element);
    std::uint8_t (*save)(const void* record, std::uint32_t param, std::uint32_t element);
    double (*read)(const void* record);
    void (*write)(void* record, double value);
};

template <typename T>
struct MemberOf;
template <typename C, typename M>
struct MemberOf<M C::*> {
    using Class = C;
    using Type = M;
};

template <auto Member>
std::uint8_t LoadMember(void* record, std::uint32_t param, std::uint32_t element) {
    using Traits = MemberOf<decltype(Member)>;
    auto& field = static_cast<typename Traits::Class*>(record)->*Member;
    if constexpr (std::is_array_v<typename Traits::Type>) {
        // A text member is always terminated: it keeps at most sizeof - 1 stored characters.
        char text[sizeof field] = {};
        const std::uint8_t result = GetText(param, element, text, sizeof text);
        std::memcpy(field, text, sizeof field);
        return result;
    } else {
        return Get(param, element, &field);
    }
}

template <auto Member>
std::uint8_t SaveMember(const void* record, std::uint32_t param, std::uint32_t element) {
    using Traits = MemberOf<decltype(Member)>;
    const auto& field = static_cast<const typename Traits::Class*>(record)->*Member;
    if constexpr (std::is_array_v<typename Traits::Type>) {
        char text[sizeof field + 1] = {};
        std::memcpy(text, field, sizeof field);
        return SetText(param, element, text);
    } else {
        return Set(param, element, field);
    }
}

template <auto Member>
double ReadMember(const void* record) {
    using Traits = MemberOf<decltype(Member)>;
    if constexpr (std::is_array_v<typename Traits::Type>) {
        return 0.0;
    } else {
        return static_cast<double>(static_cast<const typename Traits::Class*>(record)->*Member);
    }
}

template <auto Member>
void WriteMember(void* record, double value) {
    using Traits = MemberOf<decltype(Member)>;
    if constexpr (!std::is_array_v<typename Traits::Type>) {
        static_cast<typename Traits::Class*>(record)->*Member =
            static_cast<typename Traits::Type>(value);
    }
}

// The row of a member stored in param at base + step, with an optional data item.
template <auto Member>
constexpr FieldRow Field(std::uint16_t param, std::uint8_t step = 0, DataItemId item = kNoItem) {
    return FieldRow{.param = param,
                    .step = step,
                    .item = item,
                    .load = LoadMember<Member>,
                    .save = SaveMember<Member>,
                    .read = ReadMember<Member>,
                    .write = WriteMember<Member>};
}

// Loads every row into record from element base + step; the AND of the reads.
std::uint8_t LoadRecord(void* record, std::span<const FieldRow> rows, std::uint32_t base);
// Saves every row of record into element base + step; the AND of the writes.
std::uint8_t SaveRecord(const void* record, std::span<const FieldRow> rows, std::uint32_t base);
// Writes every row that has a data item into that item of channel.
void ApplyRecord(const void* record, std::span<const FieldRow> rows, std::uint8_t channel);
// Reads every row that has a data item from that item of channel into record.
void FetchRecord(void* record, std::span<const FieldRow> rows, std::uint8_t channel);

// Zero-terminated copy of at most size - 1 characters of text into out (size bytes).
void CopyText(char* out, std::size_t size, const char* text);

}  // namespace settings
