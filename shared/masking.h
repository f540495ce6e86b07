#pragma once
// Secrets never reach a log line: requests, replies, events and error texts are logged only
// through these. What is sent is never altered: they work on copies.

#include <QString>

#include "shared/json.h"

namespace masking {

// The text that stands in for a secret value.
inline constexpr const char* MASK = "********";

// Is this key's value a secret (passwords, one-time codes, tokens, digests, sessions)?
bool isSecretKey(std::string_view key);

// A copy with every secret value replaced, at any depth.
Json maskSecrets(Json value);

// The compact text of the masked value (the text of json::dump).
QString maskedText(const Json& value);
// The same in UTF-8, appended to out.
void appendMaskedText(std::string& out, const Json& value);

// A service value fit for an error text: a text as it is, anything else masked; either cut to
// `limit` characters.
QString shortText(const Json& value, qsizetype limit = 64);

// The same for JSON text; text that is not JSON is not logged at all, only its length.
QString maskedText(const QString& jsonText);

} // namespace masking
