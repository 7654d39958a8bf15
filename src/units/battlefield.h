// The battlefield: ten lanes on the odd rows 1..19 between divider rows and
// two borders. Units stand only on the '.' cells; column 39 is the gate.
#pragma once

inline constexpr int kMapRows = 22;
inline constexpr int kMapCols = 41;

using MapTemplate = char[kMapRows][kMapCols];

// The picture that is drawn and that decides where a unit may stand.
extern const MapTemplate TerrainMap;
// The same picture with an 'A' where each game's starting Arrow Towers stand.
extern const MapTemplate DefenderLayout;
