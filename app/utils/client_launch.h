#pragma once
// The addresses that open a reachable service in its native client or the browser.

#include <qcoro/qcorotask.h>

#include "app/utils/link_handler.h"
#include "models/tenant_access.h"

// The link that opens a service: its native client's address with the local address as
// fallback when the service names one ("os" method), else the local address alone.
QCoro::Task<ServiceLink> fetchClientLaunch(QuorvaneTenantAccess access);
