/*
 * Keeps the package registry as a singly linked list headed by g_head, in ascending strcmp order
 * of the names, holding records that stay owned by whoever registered them.
 * VT_VERSION_SetPackageInfo links a record in; the lookup, count and head accessors walk or expose
 * the list; vantor::RegisterKernelPackageInfo adds the kernel's static record.
 */
#include "vt_version.h"

#include <cstring>
#include <string_view>

namespace {

// Fails the build when the banner version or the build date changes without this text changing
// too.
static_assert(std::string_view(vantor::kKernelPackageVersion.data()) == "2.18.0.20220531");

VtPackageInfo* g_head = nullptr;

VtPackageInfo g_kernel_package = {
    .name = VT_VERSION_KERNEL_PACKAGE_NAME,
    .version = vantor::kKernelPackageVersion.data(),
    .next = nullptr,
};

}  // namespace

const char* const VT_VERSION_BuildDate = __DATE__;
const char* const VT_VERSION_BuildTime = __TIME__;

void VT_VERSION_Initialize() {}

void VT_VERSION_SetPackageInfo(VtPackageInfo* info) {
    if (info == nullptr || info->name == nullptr || info->version == nullptr) {
        return;
    }
    // link holds the address of the pointer to rewrite, so inserting at the head needs no separate
    // case; with "A" and "C" listed, inserting "B" stops at A's next.
    VtPackageInfo** link = &g_head;
    while (*link != nullptr && std::strcmp((*link)->name, info->name) < 0) {
        link = &(*link)->next;
    }
    if (*link != nullptr && std::strcmp((*link)->name, info->name) == 0) {
        return;
    }
    // next is always overwritten here, so a record still linked from before the test reset can be
    // registered again.
    info->next = *link;
    *link = info;
}

const VtPackageInfo* VT_VERSION_PackageInfoLookup(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const VtPackageInfo* info = g_head; info != nullptr; info = info->next) {
        if (std::strcmp(info->name, name) == 0) {
            return info;
        }
    }
    return nullptr;
}

std::uint32_t VT_VERSION_PackageInfoCount() {
    std::uint32_t count = 0;
    for (const VtPackageInfo* info = g_head; info != nullptr; info = info->next) {
        ++count;
    }
    return count;
}

const VtPackageInfo* VT_VERSION_GetPackageInfoListHead() {
    return g_head;
}

void VT_VERSION_ResetForTest_i() {
    g_head = nullptr;
}

namespace vantor {

void RegisterKernelPackageInfo() {
    VT_VERSION_SetPackageInfo(&g_kernel_package);
}

}  // namespace vantor
