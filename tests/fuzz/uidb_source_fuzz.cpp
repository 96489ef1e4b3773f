// Fuzz entry of the page-database compiler's source readers: byte 0 picks the reader (texts.csv,
// variables.yaml, a page file with its templates, items.yaml), the rest is the file. A fault in
// the source must come out as a SourceError (file:line) or a YAML error; anything else (another
// exception, a crash, a sanitizer report) is a finding.
#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "uidb_model.h"
#include "uidb_sources.h"
#include "uidb_texts.h"
#include "uidb_tree.h"

namespace {

const std::string& Folder() {
    static const fuzz_support::FuzzFolder folder("uidb_source_fuzz_");
    static const std::string with_separator = folder.Path() + "/";
    return with_separator;
}

void Read(std::uint8_t reader, const std::string& path) {
    switch (reader & 3) {
        case 0:
            uidb::ReadTexts(path);
            break;
        case 1: {
            std::vector<int> lines;
            uidb::ReadVariables(path, lines);
            break;
        }
        case 2: {
            uidb::Sources sources;
            const uidb::SourceNode root = uidb::SourceNode::FromYaml(uidb::LoadYaml(path));
            if (root.IsMap() && root["templates"]) {
                uidb::ReadTemplates(path, root["templates"], sources);
            }
            uidb::ReadPageFile(path, root, sources);
            break;
        }
        default:
            uidb::ReadItemTables(path, std::map<std::string, uidb::Variable>{});
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string path = Folder() + "source";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        Read(data[0], path);
    } catch (const uidb::SourceError&) {
    } catch (const YAML::Exception&) {
    }
    return 0;
}
