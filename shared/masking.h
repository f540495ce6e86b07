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

// Text built in UTF-8 that keeps only its first `limit` UTF-16 units, never half a character;
// what comes after is not kept: the debug line of a reply of megabytes costs little more than its
// head.
class CutText {
public:
    explicit CutText(qsizetype limit) : limit_(limit) {}
    CutText& append(const char* data, std::size_t size);
    CutText& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    CutText& operator+=(char c) { return append(&c, 1); }
    // Once the head is full, nothing more is made of the text.
    bool headFull() const { return full_; }
    // The UTF-16 units the head can still take.
    qsizetype room() const { return limit_ - headUnits_; }
    // The head, followed by " … (N characters)" when the text did not fit, N being the length of
    // the whole line it stands for (a request's or reply's line, known to the caller).
    QString text(qsizetype wholeLength) const;

private:
    qsizetype limit_;
    std::string head_;
    qsizetype headUnits_ = 0;
    bool full_ = false;
};

// The compact text of the masked value (the text of json::dump).
QString maskedText(const Json& value);
// The same in UTF-8, appended to out.
void appendMaskedText(std::string& out, const Json& value);
void appendMaskedText(CutText& out, const Json& value);

// A service value fit for an error text: a text as it is, anything else masked; either cut to
// `limit` characters.
QString shortText(const Json& value, qsizetype limit = 64);

// The same for JSON text; text that is not JSON is not logged at all, only its length.
QString maskedText(const QString& jsonText);

} // namespace masking
