// A stand-in for a restarted firmware process: appends its arguments as one line to the file
// named by FAKE_CHILD_LOG and exits with the next code of the comma-separated list FAKE_CHILD_CODES
// (the n-th run takes the n-th code; the last one repeats).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* log_path = std::getenv("FAKE_CHILD_LOG");
    const char* codes_text = std::getenv("FAKE_CHILD_CODES");
    if (log_path == nullptr || codes_text == nullptr) {
        return 99;
    }
    std::size_t runs = 0;
    {
        std::ifstream log(log_path);
        std::string line;
        while (std::getline(log, line)) {
            ++runs;
        }
    }
    std::ofstream log(log_path, std::ios::app);
    for (int i = 1; i < argc; ++i) {
        log << (i > 1 ? " " : "") << argv[i];
    }
    log << "\n";
    std::vector<int> codes;
    std::stringstream list(codes_text);
    std::string code;
    while (std::getline(list, code, ',')) {
        codes.push_back(std::stoi(code));
    }
    if (codes.empty()) {
        return 99;
    }
    return codes[runs < codes.size() ? runs : codes.size() - 1];
}
