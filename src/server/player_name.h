// A player's name as people read it. Two names are one when they look the
// same: their key is the name in Unicode's compatibility form with its case
// folded (NFKC_Casefold: "ANN", "Ann" and a fullwidth "Ａnn" are "ann"),
// then its look-alike skeleton across scripts (UTS #39 confusables: a
// Cyrillic "а" is a Latin "a"), both from ICU. A name may not hold a
// character that shows nothing or changes how the rest is shown (format
// characters such as a zero-width space, direction overrides and marks,
// the code points Unicode says to ignore), nor only characters that show
// nothing, nor one Unicode has not assigned (its key could change later).
#pragma once

#include <string>
#include <string_view>

namespace server {

struct CheckedName {
    std::string problem;  // why it is not a name; empty when it is one
    std::string key;      // what names are compared by: one key, one owner
};

// `name` checked as the byte-level rules (text.h) and the rules above say.
CheckedName checkName(std::string_view name);

// The key of any well-formed UTF-8 text, a name or not: what a name held
// before names were compared so is keyed by (NFKC_Casefold drops the
// invisible characters such a name may hold).
std::string nameKey(std::string_view text);

}  // namespace server
