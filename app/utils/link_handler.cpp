/*
 * Opens links through the installed port and turns failures into a LinkOpenResult. openLink checks
 * the address and its scheme, tries it, and turns to the fallback only when nothing took the first
 * address; the fallback passes the same checks. openWithFeedback shows the outcome of a failure to
 * the user, while openWithoutWaiting drops the result.
 */
#include "app/utils/link_handler.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include "app/utils/shell_ports.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace {

// Refused schemes never reach the opener; a refusal is logged without the address, which may
// carry credentials.
std::optional<LinkOpenResult> refusal(const QUrl& url) {
    // No value means that the link may go on to the opener.
    if (!LinkHandler::isRefusedScheme(url.scheme()))
        return std::nullopt;
    logger().warning(
        QStringLiteral("Refused to open a link with the scheme \"%1\"").arg(url.scheme()));
    return LinkOpenResult::failure(
        LinkErrorType::launchFailed,
        QStringLiteral("Links with the scheme \"%1\" are not opened").arg(url.scheme()));
}

// A platform error counts as "nothing took it".
QCoro::Task<bool> tryOpen(QUrl url) {
    try {
        // A copy: the port may be replaced while the desktop answers.
        const LinkOpener opener = qv::shell_ports::links().open;
        // opener has to outlive the task: a coroutine lambda keeps its captures in the callable,
        // not in the coroutine frame.
        QCoro::Task<bool> opening = opener(url);
        co_return co_await std::move(opening);
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("Opening a link failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
    co_return false;
}

LinkOpenResult noApp() {
    return LinkOpenResult::failure(LinkErrorType::noAppInstalled,
                                   t().pellatine_services.no_app_installed_to_handle_this_link());
}

} // namespace

QString toString(LinkErrorType type) {
    return QStringLiteral("LinkErrorType.") + enumQName(type);
}

QString LinkOpenResult::userFriendlyMessage() const {
    // A known type selects a translated text and hides message; message is shown only for unknown
    // or when no type is set.
    if (errorType) {
        switch (*errorType) {
        case LinkErrorType::noAppInstalled:
            return t().pellatine_services.no_app_installed_to_handle_this_link();
        case LinkErrorType::platformError:
            return t().pellatine_services.could_not_open_link();
        case LinkErrorType::emptyScheme:
            return t().pellatine_services.invalid_url_scheme();
        case LinkErrorType::launchFailed:
            return t().pellatine_services.failed_to_open_link();
        case LinkErrorType::unknown:
            break;
        }
    }
    return message ? *message : t().pellatine_services.failed_to_open_link();
}

bool LinkHandler::isRefusedScheme(const QString& scheme) {
    // The pattern and the list are in lower case, so "File" must be folded to be refused like
    // "file".
    const QString s = scheme.toLower();
    // Native clients register schemes of their own, so only the known dangerous ones and
    // malformed ones are refused.
    static const QRegularExpression wellFormed(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
    static const QStringList refused{QStringLiteral("file"),       QStringLiteral("data"),
                                     QStringLiteral("javascript"), QStringLiteral("view-source"),
                                     QStringLiteral("about"),      QStringLiteral("vbscript"),
                                     QStringLiteral("jar")};
    // An empty scheme, or one such as "1app" that starts with a digit, fails the pattern and
    // counts as refused.
    return !wellFormed.match(s).hasMatch() || refused.contains(s);
}

QCoro::Task<LinkOpenResult> LinkHandler::openLink(QString url, std::optional<QString> fallbackUrl) {
    const QUrl target(url);
    // Text without a scheme, such as "example.com", stops here with its own error type.
    if (target.scheme().isEmpty())
        co_return LinkOpenResult::failure(LinkErrorType::emptyScheme,
                                          t().pellatine_services.invalid_url_scheme());
    if (!target.isValid()) {
        // Qt's own message quotes the address, credentials and all.
        logger().warning(QStringLiteral("Link not opened: the address is not valid"));
        co_return LinkOpenResult::failure(LinkErrorType::unknown,
                                          t().pellatine_services.failed_to_open_link());
    }
    // A refused first address ends the call; the fallback is not tried.
    if (auto refused = refusal(target))
        co_return *refused;
    QCoro::Task<bool> first = tryOpen(target);
    if (co_await std::move(first))
        co_return LinkOpenResult::ok();
    if (!fallbackUrl)
        co_return noApp();

    // The fallback is only worth reporting as success when something actually took it.
    const QUrl fallback(*fallbackUrl);
    // An unusable fallback leaves the outcome of the first attempt: no application took the link.
    if (fallback.scheme().isEmpty() || !fallback.isValid())
        co_return noApp();
    // This gives launchFailed rather than noAppInstalled, so openWithFeedback does not offer to
    // copy a refused fallback.
    if (auto refused = refusal(fallback))
        co_return *refused;
    QCoro::Task<bool> second = tryOpen(fallback);
    if (co_await std::move(second))
        co_return LinkOpenResult::ok();
    co_return noApp();
}

void LinkHandler::openWithoutWaiting(QString url) {
    // The address is a parameter, not a capture: parameters live in the coroutine frame, while
    // captures would die with the temporary lambda at the end of this statement.
    qv::spawn([](QString address) -> QCoro::Task<> { co_await openLink(address); }(std::move(url)),
              QStringLiteral("opening a link"));
}

QCoro::Task<> LinkHandler::openWithFeedback(QPointer<QObject> context, QString url,
                                            std::optional<QString> fallbackUrl) {
    const LinkOpenResult result = co_await openLink(url, fallbackUrl);
    // context turns null if its object was destroyed during the wait, and then no notice is shown.
    if (result.success || !context)
        co_return;
    const qv::shell_ports::Alerts& alerts = qv::shell_ports::alerts();
    if (result.errorType == LinkErrorType::noAppInstalled && fallbackUrl) {
        // The callback can run after this coroutine has ended, so it owns a copy of the address.
        const QString copied = *fallbackUrl;
        alerts.showNotice(result.userFriendlyMessage(), t().pellatine_services.copy_link(),
                          [copied] {
                              // The clipboard needs a GUI application; without one there is nowhere
                              // to copy to.
                              if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                                  QGuiApplication::clipboard()->setText(copied);
                          });
        co_return;
    }
    // The other failures, and a missing application without a fallback, get a notice with no label
    // and no callback.
    alerts.showNotice(result.userFriendlyMessage(), QString(), nullptr);
}
