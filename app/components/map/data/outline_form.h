#pragma once
// The built-in outline in the form the build writes from world_outline.json and the map loads: a
// flat array of numbers per ring, so that loading costs about what parsing the JSON does, and
// making the paths almost nothing. Little-endian throughout:
//   "QVWO", u32 version;
//   u32 n and n bytes: the outline's JSON without its countries ("n", "u", "w", "h", "g");
//   u32 countries, and for each: u32 n and n bytes of its code, the same of its name (UTF-8),
//   u32 rings, and for each ring: u32 points, then each point's x and y as IEEE-754 doubles, in
//   fractions of the box.
// A ring is one "m" command with the "l" commands after it; a country's last command, "c", closes
// its last ring.

#include <QtGlobal>

namespace outline_form {

inline constexpr char kMagic[4] = {'Q', 'V', 'W', 'O'};
inline constexpr quint32 kVersion = 1;

} // namespace outline_form
