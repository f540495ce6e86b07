#pragma once
// Interim English texts of the link feedback, until the text table is available.

#include <QString>

namespace linkTexts {
inline QString noAppInstalled() {
    return QStringLiteral("No app installed to handle this link");
}
inline QString couldNotOpen() {
    return QStringLiteral("Could not open link");
}
inline QString invalidScheme() {
    return QStringLiteral("Invalid URL scheme");
}
inline QString failedToOpen() {
    return QStringLiteral("Failed to open link");
}
inline QString copyLink() {
    return QStringLiteral("Copy Link");
}
} // namespace linkTexts
