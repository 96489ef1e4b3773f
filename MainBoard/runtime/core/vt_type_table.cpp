// The named type table of the type descriptors and its look-up.
#include <cstring>
#include <iterator>

#include "vt_type.h"

namespace {

constexpr std::size_t kTableSize = 54;

// The basic letters as types, then the record types of the firmware. An entry with an empty text
// ends the table for callers that walk it.
constexpr VtTypeDefinition kTable[] = {
    {"c=c"},
    {"a=a"},
    {"s=s"},
    {"j=j"},
    {"k=k"},
    {"K=K"},
    {"i=i"},
    {"n=n"},
    {"l=l"},
    {"m=m"},
    {"u=u"},
    {"v=v"},
    {"w=w"},
    {"x=x"},
    {"y=y"},
    {"z=z"},
    {"f=f"},
    {"e=e"},
    {"g=g"},
    {"d=d"},
    {"E=E"},
    {"G=G"},
    {"Date=S{Day=k31 1; Month=k12 1; Year=n2099 1970; F0}"},
    {"Time=S{Hour=k23; Minute=k59; Second=k59}"},
    {"Clock=S{Date=TDate; Time=TTime}"},
    {"M76=S{n5;F1}"},
    {"M77=S{n3;F2}"},
    {"M96=m127"},
    {"M97=m3"},
    {"M101=n2"},
    {"M102=s20"},
    {"M109=k1"},
    {"XM0000=n4713 4713"},
    {"XP0000=n4712 4712"},
    {"XP0000U=n0 0"},
    {"XM1008=n3"},
    {"XM1013=k1"},
    {"XM1039=m7"},
    {"XM1040=m3"},
    {"XM1049=S{m7;n2}"},
    {"XP0301=s18"},
    {"XP0302=s14"},
    {"XP0303=S{i;i}"},
    {"XP9303=S{i;i;l}"},
    {"XP0304=s12"},
    {"XP0306=TDate"},
    {"XP0394=m1"},
    {"XP0395=s32"},
    {"XP0396=m1"},
    {"XP0700=m2147483647"},
    {"XP0704=k1 1"},
    {"XP3301=s17 17"},
    {"XP3402=n"},
    {"XP3403=n"},
    {""},
};
static_assert(std::size(kTable) == kTableSize + 1, "54 named types and the empty end entry");

std::size_t NameLength(const char* name);

}  // namespace

const VtTypeDefinition* VT_TYPE_GetTablePtr() {
    return kTable;
}

std::int32_t VT_TYPE_GetTableSize() {
    return static_cast<std::int32_t>(kTableSize);
}

const char* VT_TYPE_Definition(const char* name) {
    if (name == nullptr) {
        return "";
    }
    const std::size_t length = NameLength(name);
    for (const VtTypeDefinition& entry : kTable) {
        if (entry.text[0] == '\0') {
            break;
        }
        if (length > 0 && std::strncmp(entry.text, name, length) == 0 &&
            entry.text[length] == '=') {
            return entry.text + length + 1;
        }
    }
    return "";
}

namespace {

// A name ends at "=", ";", "}", a blank or the end, so that it can be looked up in place inside a
// definition ("TDate; Time=TTime}").
std::size_t NameLength(const char* name) {
    return std::strcspn(name, "=;} \t");
}

}  // namespace
