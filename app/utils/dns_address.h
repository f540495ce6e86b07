#pragma once
// The DNS server address as it is sent: canonical dotted decimal.

#include <optional>

#include <QString>

// The address in canonical dotted decimal ("08.8.8.8" gives "8.8.8.8": resolvers read leading
// zeros as octal), or nullopt when the text is not four decimal parts from 0 to 255.
std::optional<QString> canonicalIPv4(const QString& text);
