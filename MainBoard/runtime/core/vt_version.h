// Software package versions: a list of {name, version} records kept in ascending byte order of
// the names, into which each package registers the record it owns. The kernel registers its own
// record at start-up; the front-end link reports the package texts below.
//
// The list takes no lock: records are registered on the start-up thread before the kernel runs
// and only read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vt_win32_banner.h"

struct VtPackageInfo {
    const char* name;
    const char* version;
    VtPackageInfo* next;  // set by the list; the record itself stays its owner's
};

// Texts of the runtime package. The package name, code and version are the banner's; the kernel's
// record carries the version followed by the build date.
inline constexpr char VT_VERSION_KERNEL_PACKAGE_NAME[] = "Vantor RTOS";
inline constexpr char VT_VERSION_KERNEL_BUILD_DATE[] = "20220531";
inline constexpr const char* VT_VERSION_PACKAGE_NAME = VT_WIN32_BANNER_PACKAGE_NAME;
inline constexpr const char* VT_VERSION_PACKAGE_CODE = VT_WIN32_BANNER_PACKAGE_CODE;
inline constexpr const char* VT_VERSION_PACKAGE_VERSION = VT_WIN32_BANNER_PACKAGE_VERSION;

namespace vantor {

// "<release>.<build>" as one terminated text, built at compile time.
template <std::size_t kRelease, std::size_t kBuild>
constexpr std::array<char, kRelease + kBuild> JoinVersionText(const char (&release)[kRelease],
                                                              const char (&build)[kBuild]) {
    std::array<char, kRelease + kBuild> text{};
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < kRelease; ++i) {
        text[at++] = release[i];
    }
    text[at++] = '.';
    for (std::size_t i = 0; i + 1 < kBuild; ++i) {
        text[at++] = build[i];
    }
    return text;
}

// "2.18.0.20220531": the kernel's record version, which the front-end link reports as the build
// text.
inline constexpr auto kKernelPackageVersion =
    JoinVersionText(VT_WIN32_BANNER_PACKAGE_VERSION, VT_VERSION_KERNEL_BUILD_DATE);

// Registers the kernel's own record {"Vantor RTOS", "2.18.0.20220531"} (once: a second call
// changes nothing). Start-up thread.
void RegisterKernelPackageInfo();

}  // namespace vantor

inline constexpr const char* VT_VERSION_KERNEL_PACKAGE_VERSION =
    vantor::kKernelPackageVersion.data();

// Date and time at which the library was compiled, in the compiler's forms ("May 31 2022",
// "14:05:09").
extern const char* const VT_VERSION_BuildDate;
extern const char* const VT_VERSION_BuildTime;

// Does nothing; the list starts empty.
void VT_VERSION_Initialize();
// Inserts the caller's record (it stays the caller's and must outlive the list) in front of the
// first record whose name is greater in byte order. Nothing changes when a record of the same name
// is listed already, or for none or a record without a name or version. Start-up thread.
void VT_VERSION_SetPackageInfo(VtPackageInfo* info);
// The first record with exactly this name; none when there is none (or for none).
const VtPackageInfo* VT_VERSION_PackageInfoLookup(const char* name);
// Records in the list.
std::uint32_t VT_VERSION_PackageInfoCount();
// The record of the smallest name; none while the list is empty.
const VtPackageInfo* VT_VERSION_GetPackageInfoListHead();

// Test back door: empties the list (the records' links are left as they are).
void VT_VERSION_ResetForTest_i();
