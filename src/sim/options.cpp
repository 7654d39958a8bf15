#include "sim/options.h"

#include "sim/message_text.h"
#include "sim/whole_number.h"

namespace sim {

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    Options& options = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--frames") {
            options.frames = true;
        } else if (word == "--state") {
            options.state = true;
        } else if (word == "--seed" || word == "--ticks" || word == "--keys") {
            if (i + 1 == args.size()) {
                result.error = word + ": missing value";
                return result;
            }
            const std::string& value = args[++i];
            if (word == "--keys") {
                options.keysPath = value;
                continue;
            }
            const bool seed = word == "--seed";
            const std::uint64_t max = seed ? kMaxSeed : kMaxTicks;
            auto number = parseWholeNumber(value, max);
            if (!number) {
                result.error = word + ": not a whole number from 0 to " + std::to_string(max) + ": " +
                               quoteForMessage(value);
                return result;
            }
            if (seed)
                options.seed = static_cast<std::uint32_t>(*number);
            else
                options.ticks = static_cast<std::int64_t>(*number);
        } else if (word.size() > 1 && word[0] == '-') {
            result.error = "unknown option " + quoteForMessage(word);
            return result;
        } else {
            result.error = "unexpected argument " + quoteForMessage(word);
            return result;
        }
    }
    return result;
}

}  // namespace sim
