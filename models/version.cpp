/*
 * Reads a version record from JSON, derives a comparable number from its tag, and writes the
 * record back. A tag that yields no number is kept as text and flagged instead of being rejected.
 * The running build's version goes through the same reader, with only a tag to read.
 */
#include "models/version.h"

#include <QStringList>

#include "config/config.h"

namespace {
// Digits only; sign, blanks and hexadecimal are not version numbers.
std::optional<std::int64_t> decimal(const QString& part) {
    // Nine digits at most: even 999999999 times 1,000,000 stays well inside 64 bits, so the sum in
    // versionNumber cannot overflow.
    if (part.isEmpty() || part.size() > 9)
        return std::nullopt;
    for (const QChar c : part)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return part.toLongLong();
}

std::optional<std::int64_t> versionNumber(const QString& tag) {
    const QStringList parts = tag.split(u'.');
    if (parts.size() >= 3) {
        const auto major = decimal(parts[0]);
        const auto minor = decimal(parts[1]);
        const auto patch = decimal(parts[2]);
        if (major && minor && patch)
            return *major * 1'000'000 + *minor * 1'000 + *patch;
    }
    return std::nullopt;
}
} // namespace

QuorvaneVersion QuorvaneVersion::fromJson(const Json& json) {
    json::asObject(json, "version");
    QuorvaneVersion v;
    v.tag = json::reqText(json, "tag");
    v.url = json::textIfPresent(json, "url").value_or(QString());
    v.platform = json::textIfPresent(json, "platform").value_or(QString());
    v.note = json::textIfPresent(json, "note").value_or(QString());
    v.status = json::textIfPresent(json, "status").value_or(QString());
    v.id = json::textIfPresent(json, "_id").value_or(QString());
    const auto number = versionNumber(v.tag);
    v.number = number.value_or(0);
    // The flag is needed because the tag 0.0.0 also gives the number 0.
    v.numberUnknown = !number;
    return v;
}

Json QuorvaneVersion::toJson() const {
    Json j = Json::object();
    j["tag"] = json::fromQ(tag);
    j["url"] = json::fromQ(url);
    j["platform"] = json::fromQ(platform);
    j["note"] = json::fromQ(note);
    j["id"] = json::fromQ(id);
    j["status"] = json::fromQ(status);
    return j;
}

QCoro::Task<QuorvaneVersion> QuorvaneVersion::currentAppVersion() {
    co_return fromJson(Json{{"tag", Config::APP_VERSION}});
}
