#pragma once
// The pages of the maker's web console that the interface opens in the browser, under the
// address the build sets (Config::WEB_CONSOLE_URL).

#include <QUrl>

enum class WebConsolePage { signUp, forgotPassword, profileDevices, profile };

// The page's full address.
QUrl webConsolePage(WebConsolePage page);
