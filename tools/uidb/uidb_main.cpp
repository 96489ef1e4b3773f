// The page and text database compiler.
//
//   uidb <source-dir> <output-dir> <stem> <database-name> [<namespace>]
//
// Reads <source-dir>/texts.csv, variables.yaml, pages/*.yaml, option_lists.yaml, units.csv and
// fonts.yaml (with the face files it names), checks them and writes <stem>.cpp (the tables,
// defining the UiDatabase <database-name>) and <stem>_text_ids.h, <stem>_page_ids.h,
// <stem>_variables.h, <stem>_fonts.h, <stem>_option_lists.h,
// and <stem>.d, which names the face files read, for the build's dependencies. On any fault it
// prints "file:line: error: ..." and writes nothing. A file whose content is unchanged is not
// rewritten.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "uidb_model.h"

namespace {

namespace fs = std::filesystem;

bool SameContent(const fs::path& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str() == content;
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteFile(const fs::path& path, const std::string& content) {
    if (SameContent(path, content)) {
        return true;
    }
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: uidb <source-dir> <output-dir> <stem> <database-name> [<namespace>]\n";
        return 2;
    }
    const std::string name_space = argc == 6 ? argv[5] : "";
    std::map<std::string, std::string> files;
    try {
        const uidb::Database db = uidb::CompileSources(argv[1]);
        files = uidb::EmitDatabase(db, argv[3], argv[4], name_space);
        std::string depfile =
            (fs::absolute(argv[2]) / (std::string(argv[3]) + ".cpp")).string() + ":";
        for (const std::string& input :
             std::set<std::string>(db.fonts.inputs.begin(), db.fonts.inputs.end())) {
            depfile += " " + input;
        }
        files[std::string(argv[3]) + ".d"] = depfile + "\n";
    } catch (const uidb::SourceError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    const fs::path out_dir(argv[2]);
    std::error_code error;
    fs::create_directories(out_dir, error);
    for (const auto& [name, content] : files) {
        if (!WriteFile(out_dir / name, content)) {
            std::cerr << (out_dir / name).string() << ": error: cannot write the file\n";
            return 1;
        }
    }
    return 0;
}
