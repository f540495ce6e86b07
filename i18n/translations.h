#pragma once

#include "i18n/translations.g.h"

// The root accessor of the current locale, looked up anew at every call, so that a text read after
// a change of locale is in the new one: t().common.cancel().
const Translations& t();
