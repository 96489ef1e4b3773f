// Loading shared libraries: failures say why, symbols resolve only while the library is open, and
// a moved handle keeps the library loaded exactly once.
#include "plat_dynlib.h"

#include <gtest/gtest.h>

#include <utility>

// Exported through the program's dynamic list; the other one stays out of the symbol table.
extern "C" int PlatDynlibTestExported() {
    return 1;
}
extern "C" int PlatDynlibTestNotExported() {
    return 2;
}

namespace {

// A library every process here has on its search path.
constexpr const char* kLibrary = "libm.so.6";

TEST(PlatDynlib, OpenFailuresLeaveNothingOpenAndTellWhy) {
    const char* kPaths[] = {nullptr, "/nonexistent/folder/libnothing.so"};
    for (const char* path : kPaths) {
        SCOPED_TRACE(path != nullptr ? path : "(null)");
        plat::DynamicLibrary library;
        EXPECT_FALSE(library.Open(path));
        EXPECT_FALSE(library.IsOpen());
        EXPECT_FALSE(library.Error().empty());
        EXPECT_EQ(library.Symbol("cos"), nullptr);
        EXPECT_FALSE(library.Close());
    }
}

TEST(PlatDynlib, SymbolsResolveWhileOpenAndAMoveKeepsTheHandle) {
    plat::DynamicLibrary library;
    ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
    EXPECT_NE(library.Symbol("cos"), nullptr);
    EXPECT_EQ(library.Symbol("no_such_symbol_here"), nullptr);
    EXPECT_EQ(library.Symbol(nullptr), nullptr);

    plat::DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.IsOpen());
    ASSERT_TRUE(moved.IsOpen());
    EXPECT_NE(moved.Symbol("cos"), nullptr);
    EXPECT_TRUE(moved.Close());
    EXPECT_FALSE(moved.Close()) << "a second close has nothing to unload";
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
}

TEST(PlatDynlib, ProgramSymbolsAreFoundOnlyWhenTheProgramExportsThem) {
    EXPECT_EQ(plat::FindProgramSymbol("PlatDynlibTestExported"),
              reinterpret_cast<void*>(&PlatDynlibTestExported));
    EXPECT_EQ(plat::FindProgramSymbol("PlatDynlibTestNotExported"), nullptr);
    EXPECT_EQ(plat::FindProgramSymbol("no_such_symbol_here"), nullptr);
    EXPECT_EQ(plat::FindProgramSymbol(nullptr), nullptr);
    EXPECT_NE(plat::FindProgramSymbol("malloc"), nullptr) << "libraries the program started with";
}

}  // namespace
