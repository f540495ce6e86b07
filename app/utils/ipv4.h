#pragma once

#include <QString>

// Dotted decimal: four parts of one to three decimal digits, each from 0 to 255, nothing else.
bool isValidIPv4(const QString& text);
