#pragma once
// What a corrected save must be, computed the slow and obvious way from the rules: header and
// fixed block unchanged, then each state line kept, dropped or replaced whole, in order. The
// oracle of the filter's tests and of the fuzzer. Inline, so that the fuzzer builds it with its
// own flags.
#include <string>
#include <string_view>

#include "correction/state_text_rules.h"

namespace statemodel {

// A whole line's fate: each known name tried in turn. Gives the line itself, the restart line,
// or nothing.
inline std::string_view Apply(std::string_view line) {
    using namespace staterules;
    for (const KnownName& name : kKnownNames) {
        if (line.substr(0, name.prefix.size()) == name.prefix) {
            return name.fate == Fate::Kept ? line : kRestartLine;
        }
    }
    const bool bookkeeping =
        !line.empty() && kBookkeepingLeads.find(line.front()) != std::string_view::npos;
    return bookkeeping ? std::string_view() : line;
}

// The corrected save; false when the save is damaged (no zero byte ending its header, or a
// fixed block of fewer than 400 bytes after it).
inline bool Corrected(const std::string& save, std::string& corrected) {
    const std::size_t zero = save.find('\0');
    if (zero == std::string::npos || save.size() < zero + 1 + 400) return false;
    corrected = save.substr(0, zero + 1 + 400);
    for (std::size_t at = zero + 1 + 400; at < save.size();) {
        std::size_t end = save.find('\n', at);
        end = end == std::string::npos ? save.size() : end + 1;
        corrected += Apply(std::string_view(save).substr(at, end - at));
        at = end;
    }
    return true;
}

}  // namespace statemodel
