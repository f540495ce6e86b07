#pragma once
// The text table's root accessors, and t(), the root accessor of the current locale.

#include "i18n/translations.g.h"

// The root accessor of the current locale, looked up anew at every call, so that a text read after
// a change of locale is in the new one: t().common.cancel().
const Translations& t();

namespace qv::i18n {
// The locale t() answers in, en until set. The process-wide locale settings keep it current, so
// that the table needs nothing from them.
void setCurrentTextLocale(AppLocale locale);
} // namespace qv::i18n
