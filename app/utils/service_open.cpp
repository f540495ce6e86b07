/*
 * Turns a service's addresses into at most one link with an optional fallback and passes it to the
 * link handler. launchService fetches the link and gives it to openService, which opens only what
 * planServiceOpen kept, so a link given straight to openService meets the same checks as a fetched
 * one. The planning functions depend on nothing but their arguments. The coroutines hold the
 * context as a QPointer, because its object may be destroyed while they are suspended.
 */
#include "app/utils/service_open.h"

#include <QUrl>

#include "app/utils/client_launch.h"
#include "app/utils/shell_ports.h"
#include "i18n/translations.h"
#include "runtime/logger.h"

namespace {

std::optional<QUrl> wellFormed(const QString& address) {
    // Strict parsing rejects a malformed address instead of repairing it. The text is trimmed
    // first, and planServiceOpen stores the trimmed text as well, so what was checked is what gets
    // opened.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

bool isOpenableNativeAddress(const QString& address) {
    const std::optional<QUrl> url = wellFormed(address);
    return url && !LinkHandler::isRefusedScheme(url->scheme());
}

bool isOpenableLocalAddress(const QString& address) {
    const std::optional<QUrl> url = wellFormed(address);
    if (!url || url->host().isEmpty())
        return false;
    const QString scheme = url->scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

ServiceOpenPlan planServiceOpen(const std::optional<QString>& nativeAddress,
                                const QString& localAddress) {
    ServiceOpenPlan plan;
    std::optional<QString> native;
    if (nativeAddress && !nativeAddress->trimmed().isEmpty()) {
        if (isOpenableNativeAddress(*nativeAddress))
            native = nativeAddress->trimmed();
        else
            plan.refused << *nativeAddress;
    }
    std::optional<QString> local;
    if (!localAddress.trimmed().isEmpty()) {
        if (isOpenableLocalAddress(localAddress))
            local = localAddress.trimmed();
        else
            plan.refused << localAddress;
    }
    if (native)
        plan.link = ServiceLink{*native, local};
    else if (local)
        plan.link = ServiceLink{*local, std::nullopt};
    return plan;
}

// An address that comes without a fallback is judged as a local one, so it must be http or https
// with a host.
ServiceOpenPlan planServiceOpen(const ServiceLink& link) {
    if (link.fallbackUrl)
        return planServiceOpen(link.url, *link.fallbackUrl);
    return planServiceOpen(std::nullopt, link.url);
}

QCoro::Task<> openService(QPointer<QObject> context, ServiceLink link) {
    const ServiceOpenPlan plan = planServiceOpen(link);
    if (!plan.refused.isEmpty())
        // Without the addresses: they may carry credentials.
        logger().warning(QStringLiteral("Left out %1 address(es) of a service that may not be "
                                        "opened")
                             .arg(plan.refused.size()));
    if (plan.link) {
        const ServiceLink allowed = *plan.link;
        co_await LinkHandler::openWithFeedback(context, allowed.url, allowed.fallbackUrl);
        co_return;
    }
    if (!context)
        co_return;
    // Without a link, refused is empty only if both addresses were blank; otherwise its first
    // entry is the one to name.
    const QString message = plan.refused.isEmpty()
                                ? t().pellatine_services.invalid_url_scheme()
                                : t().pellatine_services.failed_to_open_link() +
                                      QStringLiteral(": ") + plan.refused.first();
    qv::shell_ports::alerts().showNotice(message, QString(), nullptr);
}

QCoro::Task<> launchService(QuorvaneTenantAccess service, QPointer<QObject> context) {
    const ServiceLink link = co_await fetchClientLaunch(std::move(service));
    co_await openService(context, link);
}
