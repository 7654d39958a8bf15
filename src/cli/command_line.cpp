/*
 * Builds getopt_long's tables from the option rules, runs it over the words and collects the
 * options in order, stopping at the first error. getopt_long's own messages are switched off, and
 * the error lines are made here from the rules. The position is kept in getopt's global variables,
 * so two calls must not run at the same time.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/message_text.h"
#include "cli/whole_number.h"

namespace cli {
namespace {

// "--seed or --state" for "--s", when more than one long name starts with
// what was given (before any "=value"); empty otherwise.
std::string namesStartingWith(const std::string& word, std::span<const OptionRule> rules) {
    if (word.rfind("--", 0) != 0) return {};
    // For "--s=5", find gives 3 and the count is 1, leaving "s". Without "=", npos - 2 is still
    // longer than any word, so the rest is taken.
    const std::string prefix = word.substr(2, word.find('=') - 2);
    std::vector<std::string> names;
    for (const OptionRule& s : rules)
        if (std::string(s.name).rfind(prefix, 0) == 0) names.push_back(std::string("--") + s.name);
    // One match or none is not ambiguous; the caller then reports an unknown option.
    if (names.size() < 2) return {};
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& args, std::span<const OptionRule> rules) {
    CommandLine result;

    // getopt_long wants a writable argv with the program's name first, and a
    // short-option string: '+' stops at the first operand, ':' reports a
    // missing value as ':' instead of printing anything itself.
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.emplace_back("program");
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of `words`, so `words` must not change from here on. As '+'
    // also stops getopt_long from reordering argv, an index such as optind fits both.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    std::string shortOptions = "+:";
    std::vector<option> longOptions;
    for (const OptionRule& s : rules) {
        const int has = s.value == Value::None ? no_argument
                        : s.value == Value::Required ? required_argument
                                                     : optional_argument;
        longOptions.push_back({s.name, has, nullptr, s.id});
        // An Optional rule gets no colon for its short form; its value is taken from the next word
        // after getopt_long returns.
        if (s.shortName != 0) {
            shortOptions += s.shortName;
            if (s.value == Value::Required) shortOptions += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // A long option comes back as its id and a short one as its letter, so an id must not equal
    // another rule's letter, nor ':' or '?', which report errors.
    auto ruleById = [&](int id) -> const OptionRule* {
        for (const OptionRule& s : rules)
            if (s.id == id || (s.shortName != 0 && s.shortName == id)) return &s;
        return nullptr;
    };

    opterr = 0;
    optind = 0;  // glibc: start afresh, whatever an earlier call left behind
    for (;;) {
        const int got = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (got == -1) break;
        const std::string word = optind - 1 < argc ? words[static_cast<std::size_t>(optind - 1)] : "";
        if (got == ':') {
            const OptionRule* s = ruleById(optopt);
            const std::string name = s != nullptr ? std::string("--") + s->name : word;
            result.error = name + ": missing value";
            return result;
        }
        if (got == '?') {
            // optopt is 0 for an unknown or ambiguous long name, but holds the id when a flag was
            // given "=value"; that tells the cases apart.
            const OptionRule* s = optopt != 0 ? ruleById(optopt) : nullptr;
            if (s != nullptr && s->value == Value::None)
                result.error = std::string("--") + s->name + " takes no value: " + quoteForMessage(word);
            else if (const std::string names = namesStartingWith(word, rules); !names.empty())
                result.error = "ambiguous option " + quoteForMessage(word) + ": " + names;
            else
                result.error = "unknown option " + quoteForMessage(word);
            return result;
        }
        const OptionRule* s = ruleById(got);
        GivenOption given{s->id, false, {}};
        if (optarg != nullptr) {
            given.hasValue = true;
            given.value = optarg;
        } else if (s->value == Value::Optional && optind < argc &&
                   (argv[optind][0] != '-' || std::string_view(argv[optind]) == "-")) {
            // "--resume FILE": the next word is the value when it is no
            // option; "-" (standard input) is a value too.
            given.hasValue = true;
            // Moving optind past the value makes the next getopt_long call carry on after it
            // instead of stopping there as at an operand.
            given.value = argv[optind++];
        }
        result.options.push_back(std::move(given));
    }
    // Whatever is left when getopt_long stops is an operand. The options read before it stay in
    // the result beside the error.
    if (optind < argc) result.error = "unexpected argument " + quoteForMessage(words[static_cast<std::size_t>(optind)]);
    return result;
}

// An empty value, as from "--seed=", is refused too, since parseWholeNumber wants at least one
// digit.
std::optional<std::uint64_t> wholeNumberValue(const char* name, const std::string& value, std::uint64_t max,
                                              std::string& error) {
    auto number = parseWholeNumber(value, max);
    if (!number)
        error = std::string("--") + name + ": not a whole number from 0 to " + std::to_string(max) + ": " +
                quoteForMessage(value);
    return number;
}

}  // namespace cli
