#pragma once
// The top-level pages of the one window, and the refusal of a change of page.

#include <exception>
#include <optional>
#include <string>

#include <QString>

#include "models/service_settings.h"
#include "shared/enum_names.h"

enum class AppRoute {
    webAuthLogin,
    loading,
    signin,
    pellatineAccess,
    pellatineServices,
    platformAccess,
    platformServices,
    lumivoss,
    auditLogs,
};

template <> struct EnumNames<AppRoute> {
    static constexpr std::array<std::string_view, 9> names{
        "webAuthLogin",   "loading",          "signin",   "pellatineAccess", "pellatineServices",
        "platformAccess", "platformServices", "lumivoss", "auditLogs"};
};

// "AppRoute." followed by the name.
QString toString(AppRoute route);

// The page of each mode. The modes are the service's names, the pages the features' own: the
// mapping is spelled out rather than matched by name.
AppRoute pageOfMode(ApplicationMode mode);
// The mode whose feature a page shows; none for the pages of no feature.
std::optional<ApplicationMode> modeOfPage(AppRoute route);

// A change of page refused while a route of the current feature runs or a feature waits.
class NavigateError : public std::exception {
public:
    // The message is "Please firstly disconnect" in the current language.
    NavigateError();
    const char* what() const noexcept override { return what_.c_str(); }

    QString message;

private:
    std::string what_;
};
