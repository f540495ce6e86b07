#pragma once
// The map's colours and sizes. The control kit's shared theme will take the colours over; until
// then the map keeps its own.

#include <QColor>

namespace MapStyle {

inline const QColor sea{0xAD, 0xD8, 0xE6};               // 0xFFADD8E6
inline const QColor land{0xF8, 0xF8, 0xFF};              // 0xFFF8F8FF
inline const QColor border{0x70, 0x80, 0x90};            // 0xFF708090
inline constexpr double borderWidth = 0.2;               // in outline units: it thickens with zoom
inline const QColor marker{0x13, 0xBE, 0xE5};            // 0xFF13BEE5
inline const QColor markerText{0xFF, 0xFF, 0xFF};        // white
inline const QColor bubble{0xF8, 0xF8, 0xFF};            // 0xFFF8F8FF
inline const QColor bubbleText{0x14, 0x22, 0x55};        // 0xFF142255
inline const QColor bubbleShadow{0x9E, 0x9E, 0x9E, 102}; // the toolkit's grey at 40 %

inline constexpr double pointRadius = 7.5;
inline constexpr double groupRadius = 20;
inline constexpr double groupInnerRadius = 14;
inline constexpr double groupCountSize = 18.6;
inline constexpr double bubbleTextSize = 12;
inline constexpr double bubbleRadius = 10;
inline constexpr double bubblePadding = 5;

} // namespace MapStyle
