#pragma once
// The places the gateway and anonymisation features capture from, as the service names them
// ("local_traffic_capture", "network_interface_<name>") and as the interface shows them
// ("<name> (<kind>)").

#include <functional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

inline constexpr const char* LOCAL_TRAFFIC_CAPTURE = "local_traffic_capture";
inline constexpr const char* NETWORK_INTERFACE_PREFIX = "network_interface_";

// "Loopback", "Bridge", "WiFi", "Ethernet", "Virtual" or "Unknown", by the interface's name.
QString getInterfaceTypeByName(const QString& name);
// Sort rank of a display name: Ethernet 1, WiFi 2, Bridge 3, Virtual 4, Loopback 5, else 6.
int getInterfacePriority(const QString& displayName);

QString dataSourceStringToDisplay(const QString& source);
QString dataSourceDisplayToString(const QString& display);

// The service's sources in display form: local capture first, then by rank, equal ranks in the
// service's order.
QStringList dataSourcePoolForDisplay(const QStringList& serviceSources);

// Asks the service for its sources and puts them in display form and order; a failure of the
// request reaches the caller.
using DataSourceFetch = std::function<QCoro::Task<QStringList>()>;
QCoro::Task<QStringList> getDataSourcePool(DataSourceFetch fetch);
// The same from the service ("get_data_source").
QCoro::Task<QStringList> serviceDataSourcePool();
