#pragma once
// The map's colours and sizes; the colours that the control kit also uses come from its theme.

#include <QColor>

#include "app/components/theme.h"

namespace MapStyle {

inline const QColor sea{0xAD, 0xD8, 0xE6};    // 0xFFADD8E6
inline const QColor land{0xF8, 0xF8, 0xFF};   // 0xFFF8F8FF
inline const QColor border{0x70, 0x80, 0x90}; // 0xFF708090
inline constexpr double borderWidth = 0.2;    // in outline units: it thickens with zoom
inline const QColor marker{qv::theme::kCyan};
inline const QColor markerText{qv::theme::kWhite};
inline const QColor bubble{0xF8, 0xF8, 0xFF}; // 0xFFF8F8FF
inline const QColor bubbleText{qv::theme::kNavy};
// The toolkit's grey at 40 %.
inline const QColor bubbleShadow = [] {
    QColor c(qv::theme::kToolkitGrey);
    c.setAlpha(102);
    return c;
}();

inline constexpr double pointRadius = 7.5;
inline constexpr double groupRadius = 20;
inline constexpr double groupInnerRadius = 14;
inline constexpr double groupCountSize = 18.6;
inline constexpr double bubbleTextSize = 12;
inline constexpr double bubbleRadius = 10;
inline constexpr double bubblePadding = 5;

} // namespace MapStyle
