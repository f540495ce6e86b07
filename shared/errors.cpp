/*
 * Builds exceptions from the error data of a reply and turns them back into JSON or text. Each
 * fromData reads the fields, chooses a kind and calls a constructor, which fills what_ at once so
 * that what() only hands out a pointer. That text is a snapshot: a later change to the public
 * fields does not reach it. Translated messages come from one process-wide provider, guarded by a
 * mutex.
 */
#include "shared/errors.h"

#include <array>
#include <mutex>

#include "shared/masking.h"

namespace {
// Indexed by the position of the kind in its enum, so a new kind needs its code at the same place
// here. tcp_error is at index 6 and gives 1031; looking up 1031 finds index 6 again.
constexpr std::array<int, 15> kSdkCodes{0,    1000, 1010, 1020, 1021, 1030, 1031, 1040,
                                        2000, 2010, 2020, 3000, 3010, 3020, 3030};

std::mutex& providerMutex() {
    // Built on first use, so errors can be made during static initialisation in another source
    // file too.
    static std::mutex m;
    return m;
}

QuorvaneAPIException::MessageProvider& provider() {
    static QuorvaneAPIException::MessageProvider p;
    return p;
}
} // namespace

int sdkErrorCode(QuorvaneSDKError error) {
    const auto i = static_cast<std::size_t>(error);
    return i < kSdkCodes.size() ? kSdkCodes[i] : 0;
}

QuorvaneSDKError sdkErrorFromCode(std::int64_t code) {
    // The comparison is made in 64 bits: 4294968296 is not cut down to 1000 and matches nothing.
    for (std::size_t i = 0; i < kSdkCodes.size(); ++i)
        if (kSdkCodes[i] == code)
            return static_cast<QuorvaneSDKError>(i);
    return QuorvaneSDKError::no_error;
}

// --- QuorvaneSDKException ---------------------------------------------------------------------

QuorvaneSDKException::QuorvaneSDKException(QuorvaneSDKError e)
    : QuorvaneSDKException(e, enumQName(e)) {}

QuorvaneSDKException::QuorvaneSDKException(QuorvaneSDKError e, QString m)
    : error(e), message(std::move(m)) {
    what_ = toString().toStdString();
}

QuorvaneSDKException QuorvaneSDKException::fromData(const Json& data) {
    // A missing or non-integer code throws JsonTypeError; an integer that no kind has becomes
    // no_error, and the message is kept.
    const auto kind = sdkErrorFromCode(json::reqInt(data, "code"));
    const auto text = json::optText(data, "message");
    return text ? QuorvaneSDKException(kind, *text) : QuorvaneSDKException(kind);
}

Json QuorvaneSDKException::toJson() const {
    // Writes the number, which fromData can read back, while toString writes the name.
    return Json{{"code", sdkErrorCode(error)}, {"message", message.toStdString()}};
}

QString QuorvaneSDKException::toString() const {
    return json::kvText(
        Json{{"code", std::string(enumName(error))}, {"message", message.toStdString()}});
}

// --- QuorvaneAPIException ---------------------------------------------------------------------

QuorvaneAPIException::QuorvaneAPIException(QuorvaneAPIError e, QString m)
    : error(e), message(m.isEmpty() ? translatedMessage(e) : std::move(m)) {
    what_ = toString().toStdString();
}

QuorvaneAPIException QuorvaneAPIException::fromData(const Json& data) {
    QString code;
    // A non-null platform_code wins over "code", which counts only when it is text. This first
    // lookup also throws when data is not an object.
    if (!json::isAbsent(data, "platform_code")) {
        code = masking::shortText(data.at("platform_code"));
    } else if (auto it = data.find("code"); it != data.end() && it->is_string()) {
        code = toQ(it->get<std::string>());
    }
    // An unmatched name becomes ERR_UNKNOWN instead of failing the read. A missing message is
    // passed on empty, so the constructor puts the translated text in its place.
    const auto kind = enumFromName<QuorvaneAPIError>(code).value_or(QuorvaneAPIError::ERR_UNKNOWN);
    return QuorvaneAPIException(kind, json::optText(data, "message").value_or(QString()));
}

void QuorvaneAPIException::setMessageProvider(MessageProvider p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

QString QuorvaneAPIException::translatedMessage(QuorvaneAPIError e) {
    MessageProvider p;
    {
        // The provider is copied under the lock and called outside it, so it may itself call
        // setMessageProvider without a deadlock. A replaced provider can therefore still be
        // running for a short while.
        std::lock_guard lock(providerMutex());
        p = provider();
    }
    return p ? p(e) : enumQName(e);
}

Json QuorvaneAPIException::toJson() const {
    return Json{{"platform_code", std::string(enumName(error))},
                {"message", message.toStdString()}};
}

QString QuorvaneAPIException::toString() const {
    return json::kvText(toJson());
}

// --- QuorvaneServiceError ---------------------------------------------------------------------

QuorvaneServiceError::QuorvaneServiceError(QString e, QString s)
    : error(std::move(e)), stack(std::move(s)) {
    what_ = toString().toStdString();
}

QuorvaneServiceError QuorvaneServiceError::fromData(const Json& data) {
    // The defaults cover absent and null only; a number under either key throws JsonTypeError.
    return QuorvaneServiceError(json::textOr(data, "error", QStringLiteral("Unknown error")),
                                json::textOr(data, "stack", QStringLiteral("Unknown stack trace")));
}

Json QuorvaneServiceError::toJson() const {
    return Json{{"error", error.toStdString()}, {"stack", stack.toStdString()}};
}

QString QuorvaneServiceError::toString() const {
    return json::kvText(toJson());
}

// --- GeneralError -----------------------------------------------------------------------------

GeneralError::GeneralError(QString m) : message(std::move(m)) {
    what_ = message.toStdString();
}
