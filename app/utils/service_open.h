#pragma once
// Which addresses of a reachable service are handed to the desktop, and in which order: the
// native client's address first, the local address as its fallback. A local address opens only
// over http or https; an address whose scheme would run or read local content (file:, data:,
// javascript:, vbscript:, about:, and the link handler's other refused schemes) is never handed
// on. Shared by every feature that opens a service.

#include <optional>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/utils/link_handler.h"
#include "models/tenant_access.h"

struct ServiceOpenPlan {
    // What goes to the link handler; none when no address may be opened.
    std::optional<ServiceLink> link;
    // The addresses the rules left out, native one first.
    QStringList refused;
};

// A native client's address: any well-formed scheme but the refused ones.
bool isOpenableNativeAddress(const QString& address);
// A local address: http or https with a host.
bool isOpenableLocalAddress(const QString& address);

// An empty or absent native address counts as none.
ServiceOpenPlan planServiceOpen(const std::optional<QString>& nativeAddress,
                                const QString& localAddress);
// The link as fetchClientLaunch gives it: with a fallback, the first address is the native one.
ServiceOpenPlan planServiceOpen(const ServiceLink& link);

// Opens what the plan allows through LinkHandler::openWithFeedback. When nothing may be opened,
// and while `context` still exists, a notice "Failed to open link: <address>" (plain text).
QCoro::Task<> openService(QPointer<QObject> context, ServiceLink link);

// Asks for the service's link (fetchClientLaunch), then opens it as openService does.
QCoro::Task<> launchService(QuorvaneTenantAccess service, QPointer<QObject> context);
