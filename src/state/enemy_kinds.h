// The eight kinds of enemy. A kind is chosen at random as the roster is
// built, and an enemy keeps only the glyph it is drawn with: the glyph tells
// the kind again wherever it is asked.
#pragma once

#include <array>
#include <string_view>

// An index into the kinds: the higher the kind, the stronger its random part.
using EnemyKind = int;

inline constexpr int kEnemyKinds = 8;
inline constexpr std::string_view kEnemyGlyphs = "mnildser";
static_assert(kEnemyGlyphs.size() == kEnemyKinds);

// The walker ('s'): it strikes for 1 and is paced by a rule of its own.
inline constexpr EnemyKind kWalkerKind = 5;

inline constexpr EnemyKind kNoEnemyKind = -1;

// The kind drawn with `glyph`, or kNoEnemyKind.
constexpr EnemyKind enemyKindOf(char glyph) {
    const auto kind = kEnemyGlyphs.find(glyph);
    return kind == std::string_view::npos ? kNoEnemyKind : static_cast<EnemyKind>(kind);
}
