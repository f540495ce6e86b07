/*
 * Chooses the native address only when the method is "os" and that address is present and not
 * empty; otherwise no fallback is set.
 */
#include "app/utils/client_launch.h"

QCoro::Task<ServiceLink> fetchClientLaunch(QuorvaneTenantAccess access) {
    const QString local = access.localURI.toString();
    const auto& launch = access.clientLaunch;
    if (launch && launch->method == QLatin1String("os") && launch->nativeUri &&
        !launch->nativeUri->isEmpty())
        co_return ServiceLink{*launch->nativeUri, local};
    co_return ServiceLink{local, std::nullopt};
}
