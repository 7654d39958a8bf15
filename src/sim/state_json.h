// The whole game record as one JSON object, one member per line and one line
// per tower and per enemy.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// `ticks` is the number of main-loop ticks completed, `reads` the input clock.
std::string stateJson(std::int64_t ticks, long reads);

}  // namespace sim
