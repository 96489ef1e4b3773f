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
// rewritten. With --fit-report it lists the texts of one language that do not fit (see below).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "uidb_fit.h"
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

// uidb --fit-report <lang> <source-dir>: prints every text of that language that does not fit
// its item, one a line (uidb_fit.h), and writes nothing; exit 0 when all fit, 1 otherwise.
int FitReportMain(const std::string& language, const std::string& source_dir) {
    uidb::FitReport report;
    report.language = uidb::LanguageIndex(language);
    if (report.language < 0) {
        std::cerr << "uidb: unknown language \"" << language
                  << "\" (en zh fr de it es pt ru ja ko)\n";
        return 2;
    }
    try {
        uidb::CompileSources(source_dir, &report);
    } catch (const uidb::SourceError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    for (const std::string& line : report.lines) {
        std::cout << line << '\n';
    }
    return report.lines.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--fit-report") {
        return FitReportMain(argv[2], argv[3]);
    }
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: uidb <source-dir> <output-dir> <stem> <database-name> [<namespace>]\n"
                     "       uidb --fit-report <lang> <source-dir>\n";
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
