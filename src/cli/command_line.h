// Command lines read with POSIX getopt_long, the same way in both programs:
// long options take their value as "--seed 5" or "--seed=5", unambiguous
// prefixes of a name are accepted, and reading stops at the first word that
// is not an option, which is then an error unless the program takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

enum class Value {
    None,      // a flag
    Required,  // "--keys FILE" or "--keys=FILE"
    Optional,  // "--resume", "--resume FILE" or "--resume=FILE"
};

struct OptionRule {
    const char* name;    // the long name, without "--"
    Value value;
    int id;              // what the program calls it
    char shortName = 0;  // a one-letter form, such as 'h' for --help
};

struct GivenOption {
    int id;
    bool hasValue = false;
    std::string value;
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given; a repeated option appears again
    std::string error;                 // one line naming the bad word; empty when all is well
};

// `args` are the words after the program's name.
CommandLine readCommandLine(const std::vector<std::string>& args, std::span<const OptionRule> rules);

// The value of option --`name` when it is a whole number from 0 to `max`;
// otherwise nothing, and `error` is the line that says so.
std::optional<std::uint64_t> wholeNumberValue(const char* name, const std::string& value, std::uint64_t max,
                                              std::string& error);

}  // namespace cli
