#pragma once
// Printing and table helpers shared by the text-table tests.

#include <ostream>
#include <string>

#include <QString>

#include "i18n/app_locale.h"

inline void PrintTo(AppLocale locale, std::ostream* os) {
    *os << enumName(locale);
}

namespace qvtest {

// gtest prints std::string; texts are compared as UTF-8.
inline std::string u8(const QString& text) {
    return text.toStdString();
}

} // namespace qvtest
