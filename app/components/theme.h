#pragma once
// The interface's palette, text styles and the design defaults that the controls share. Sizes are
// logical pixels; fonts are always sized in pixels.

#include <chrono>
#include <functional>
#include <limits>
#include <optional>

#include <QColor>
#include <QFont>
#include <QString>

class QObject;

namespace qv {
// A width of "as wide as the parent allows".
inline constexpr qreal kFill = std::numeric_limits<qreal>::infinity();
inline bool isFill(qreal v) {
    return v == kFill;
}
} // namespace qv

namespace qv::theme {

// --- palette ----------------------------------------------------------------------------------
inline constexpr QRgb kNavy = 0xFF142255; // text and outlines
inline constexpr QRgb kCyan = 0xFF13BEE5; // active, checked, connected
// Dark enough for small text, whose thin strokes come out lighter than their colour, on the
// page's grey as well as on white.
inline constexpr QRgb kGrey = 0xFF5A6380;     // inactive controls
inline constexpr QRgb kLinkBlue = 0xFF1F66A8; // links, selected side-bar entry
// The palette's cyan and blue, dark enough for the main button's white label.
inline constexpr QRgb kGradientStart = 0xFF0D819C; // main button, left
inline constexpr QRgb kGradientEnd = 0xFF277AC3;   // main button, right; open eye
inline constexpr QRgb kWhite = 0xFFFFFFFF;

// The toolkit's own colours that the controls lean on without naming a value.
inline constexpr QRgb kToolkitGrey = 0xFF9E9E9E;
inline constexpr QRgb kToolkitRed = 0xFFE91C0D;
inline constexpr QRgb kToolkitGreen = 0xFF4CAF50;
inline constexpr QRgb kToolkitBlue = 0xFF2196F3;
inline constexpr qreal kDisabledOpacity = 0.38;
// The state layer over a hovered or pressed control.
inline constexpr qreal kHoverLayerOpacity = 0.08;
inline constexpr qreal kPressLayerOpacity = 0.12;

inline constexpr QRgb kStatusInactive = 0xFFD9D9D9;
// A switch's track and a ticked box: 3:1 against white, and the white knob or tick against them.
inline constexpr QRgb kToggleOn = 0xFF0F98B7;
inline constexpr QRgb kToggleOff = 0xFF80869E;
inline constexpr QRgb kCardBorder = 0x1E142255;
inline constexpr QRgb kTableLine = 0x42000000;
inline constexpr QRgb kTableHeaderBackground = 0x0D000000;
inline constexpr QRgb kTableHeaderUnderline = 0x8A000000;
inline constexpr QRgb kTopbarGradientStart = 0xFF1A2A63;
inline constexpr QRgb kTopbarGradientEnd = 0xFF10102A;
inline constexpr QRgb kMenuDanger = 0xFFDC2626;
inline constexpr QRgb kMenuExternalMark = 0xFF9CA3AF;
inline constexpr QRgb kMenuHeaderStart = 0xFFF3F4F6;
inline constexpr QRgb kMenuHeaderEnd = 0xFFE5E7EB;
inline constexpr QRgb kMenuUserName = 0xFF1F2937;
inline constexpr QRgb kMenuDivider = 0xFFE5E7EB;
inline constexpr QRgb kSidebarBackground = 0xFFF3F4F6;
inline constexpr QRgb kColumnBorder = 0xFFE3E4EB;
inline constexpr QRgb kFooterText = 0xFFCECDCD;
// Behind the footer: the picture under it turns from the navy wave to light blue.
inline constexpr QRgb kFooterBackdrop = 0xC4142255;
inline constexpr QRgb kNoticeBackground = 0xFF323232;
inline constexpr QRgb kNoticeAction = 0xFFB6C4FF; // the light primary on the dark surface
inline constexpr QRgb kHoverTint = 0x11000000;    // a list row under the mouse
// The keyboard focus ring: 3:1 and more against every surface it is drawn on.
inline constexpr QRgb kFocusRing = kNavy;
inline constexpr QRgb kFocusRingOnDark = kWhite;

// --- dialogs, notices, check box --------------------------------------------------------------
inline constexpr QRgb kBarrier = 0x8A000000; // behind a dialog
inline constexpr int kDialogInsetHorizontal = 40;
inline constexpr int kDialogInsetVertical = 24;
inline constexpr int kModalMinWidth = 316;
inline constexpr qreal kModalMaxHeightFactor = 0.8;
inline constexpr int kModalRadius = 12;

inline constexpr std::chrono::milliseconds kNoticeDuration{4000};
inline constexpr std::chrono::milliseconds kFloatingNoticeDuration{2000};

inline constexpr int kCheckboxBox = 18;
inline constexpr int kCheckboxRadius = 2;
inline constexpr int kCheckboxBorder = 2;
inline constexpr int kCheckboxHitArea = 40;

// --- fonts --------------------------------------------------------------------------------------
inline constexpr const char* kFontFamily = "Manrope";
inline constexpr const char* kIconFamily = "Material Icons";

// A text style; unset fields are taken from the style it is merged over.
struct TextStyle {
    std::optional<int> size;
    std::optional<int> weight; // 100..900 as in CSS
    std::optional<QColor> color;
    std::optional<qreal> letterSpacing;
    std::optional<bool> underline;

    // This style with every field that `over` sets replaced by `over`'s value.
    TextStyle merged(const TextStyle& over) const;
    QFont font() const;
    QColor colorOr(QColor fallback) const { return color.value_or(fallback); }
};

// The theme's text styles (all navy unless a control says otherwise).
TextStyle bodySmall();  // 12 px, letter spacing 0.4
TextStyle bodyMedium(); // 14 px, letter spacing 0.25
TextStyle bodyLarge();  // 16 px, letter spacing 0.5
TextStyle labelLarge(); // 14 px, weight 500, letter spacing 0.1

// WCAG 2.1's relative luminance of an opaque colour (0 black to 1 white), and the contrast ratio
// of two (1:1 to 21:1).
double luminance(const QColor& c);
double contrast(const QColor& a, const QColor& b);

// Manrope at a pixel size and CSS weight.
QFont manrope(int pixelSize, int weight = 400);
// A style of Manrope at a pixel size and CSS weight, in a colour.
TextStyle manropeStyle(int pixelSize, int weight = 400, QColor color = QColor(kNavy));
QFont iconFont(int pixelSize);
QFont::Weight qtWeight(int cssWeight);

// Makes Manrope (the weights 400 to 800) and the icon font available: from the installed files,
// unless the system's font list already has them; logs a clear line for every file that is
// missing. Returns false when a font could not be registered. Safe to call twice.
bool registerFonts();

// Starts reading the system's font configuration on another core, so that the reading (several
// milliseconds) overlaps the making of the application and of the main window; registerFonts()
// waits for it. Nothing may measure text before registerFonts(). Call before the QApplication is
// made.
void readFontConfigurationAhead();

// Runs then once the font configuration read ahead has ended: from context's event loop when the
// read is still under way (never, when context has gone by then), else at once. Meant for one
// caller; a second one is run at once.
void whenFontConfigurationRead(QObject* context, std::function<void()> then);

} // namespace qv::theme
