#pragma once
// Checks of what the interface sends, as a strict service would make them: every request has
// exactly its keys, each of its type, and nested records have their shapes. A failed check
// throws BadRequest, which the engine answers with a protocol error.

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

#include <QString>
#include <QStringList>

#include "shared/json.h"

namespace qv::sim {

class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace req {

// The object has exactly these keys (a key may hold null unless its check says otherwise).
void exactKeys(const Json& object, std::initializer_list<const char*> keys,
               const std::string& where);

QString text(const Json& object, const char* key);
std::optional<QString> textOrNull(const Json& object, const char* key);
std::int64_t integer(const Json& object, const char* key);
bool boolean(const Json& object, const char* key);
const Json& object(const Json& object, const char* key);
const Json* objectOrNull(const Json& object, const char* key);
const Json& list(const Json& object, const char* key);
QStringList texts(const Json& object, const char* key);

// {"country", "ip", "continent"}, each text or null.
void nodeConstraint(const Json& value, const std::string& where);
// The five hops; "start_on_boot" (a boolean) only when allowed.
void routeConstraint(const Json& value, const std::string& where, bool startOnBootAllowed);
// {"protocols", "addresses", "ports"}, each an object or null.
void destinationFilter(const Json& value, const std::string& where);
// A route as the service reports it, or {} (a rule written without its route), or null.
void embeddedRoute(const Json& value, const std::string& where);
// A reachable service as the service sent it.
void tenantAccess(const Json& value, const std::string& where);
// The stored rules as the interface writes them.
void platformRule(const Json& value, const std::string& where);
void serviceRule(const Json& value, const std::string& where);
void lumivossRule(const Json& value, const std::string& where);
// {"autoRetry", "killSwitch"}.
void retryParams(const Json& value, const std::string& where);

} // namespace req
} // namespace qv::sim
