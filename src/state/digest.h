// A 64-bit digest of the whole game record, to tell at once whether two runs
// of the game are still in step: a recording notes it every 1,000 ticks, and
// a replay that computes another value has gone out of step there.
#pragma once

#include <cstdint>
#include <string>

// FNV-1a over every field of the record in its declared order (the list of
// state/fields.h, leaving out what is derived from other fields), each written
// as fixed little-endian bytes (ints as 4 bytes, flags and characters as 1,
// floats as their IEEE bits, texts as their length and bytes), so the value
// is the same on every machine and compiler.
std::uint64_t gameDigest();

// The digest as recordings and the simulator write it: 16 lower-case hex digits.
std::string digestText(std::uint64_t digest);
