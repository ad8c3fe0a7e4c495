#include "platform/StringTable.h"

#include <charconv>
#include <sstream>
#include <unordered_map>

// Defined in the source that the build generates from resources/strings.txt.
extern const char* const kNimbaraStringTable;

namespace platform {
namespace {

// Lines are "id<TAB>text"; "\n" and "\t" in a text stand for line break and tab,
// "\\" for a backslash; empty lines and lines starting with "#" are skipped.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

const std::unordered_map<int, std::string>& Table() {
    static const std::unordered_map<int, std::string> table = [] {
        std::unordered_map<int, std::string> t;
        std::istringstream in(kNimbaraStringTable);
        std::string line;
        while (std::getline(in, line)) {
            const auto tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
            int id = 0;
            std::from_chars(line.data(), line.data() + tab, id);
            t.emplace(id, Unescape(line.substr(tab + 1)));
        }
        return t;
    }();
    return table;
}

}  // namespace

std::string LoadStr(int id) {
    const auto it = Table().find(id);
    return it == Table().end() ? std::string() : it->second;
}

bool HasString(int id) { return Table().count(id) != 0; }

std::string FormatStr(const std::string& pattern, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (pattern[i + 1] == 's') {
                if (arg != args.end()) out += *arg++;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace platform
