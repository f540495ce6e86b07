#pragma once
// Opening links in external applications, with a fallback address and user feedback.

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "app/rpc_client/link_opener.h"
#include "shared/enum_names.h"

enum class LinkErrorType { noAppInstalled, platformError, emptyScheme, launchFailed, unknown };

template <> struct EnumNames<LinkErrorType> {
    static constexpr std::array<std::string_view, 5> names{
        "noAppInstalled", "platformError", "emptyScheme", "launchFailed", "unknown"};
};

// "LinkErrorType." followed by the name.
QString toString(LinkErrorType type);

struct LinkOpenResult {
    bool success = false;
    std::optional<QString> message;
    std::optional<LinkErrorType> errorType;

    static LinkOpenResult ok() { return {true, std::nullopt, std::nullopt}; }
    static LinkOpenResult failure(LinkErrorType type, QString message) {
        return {false, std::move(message), type};
    }

    // The text shown to the user for a failure, in the current language.
    QString userFriendlyMessage() const;
};

// The addresses that open a service: url first, fallbackUrl when url cannot be opened.
struct ServiceLink {
    QString url;
    std::optional<QString> fallbackUrl;
};

// Hands links to the desktop through the installed link port (app/utils/shell_ports.h).
class LinkHandler {
public:
    // Completes when the desktop has said whether an application took the address, or the
    // fallback. Never fails: every failure becomes the result.
    static QCoro::Task<LinkOpenResult> openLink(QString url,
                                                std::optional<QString> fallbackUrl = std::nullopt);
    // openLink started without waiting, for the links whose result nobody looks at.
    static void openWithoutWaiting(QString url);
    // openLink, then, on failure and while context still exists, a notice with the reason;
    // "Copy Link" copies the fallback when no application took either address.
    static QCoro::Task<> openWithFeedback(QPointer<QObject> context, QString url,
                                          std::optional<QString> fallbackUrl = std::nullopt);

    // Schemes that would run or read local content; links with them are never handed on.
    static bool isRefusedScheme(const QString& scheme);
};
