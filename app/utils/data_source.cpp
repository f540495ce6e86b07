/*
 * Translates capture sources between service names and display text, and orders them for display.
 * serviceDataSourcePool supplies the RPC request, getDataSourcePool awaits it, and
 * dataSourcePoolForDisplay labels and sorts the answer. The sort reads the kind out of the label,
 * so labelling has to come first.
 */
#include "app/utils/data_source.h"

#include <algorithm>
#include <initializer_list>

#include "app/rpc_client/rpc_client.h"

namespace {

bool startsWithAny(const QString& name, std::initializer_list<const char*> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* p) { return name.startsWith(QLatin1String(p)); });
}

} // namespace

QString getInterfaceTypeByName(const QString& name) {
    if (name == QLatin1String("lo"))
        return QStringLiteral("Loopback");
    // The first matching test wins: "docker_bridge" contains "bridge" and ends here, before the
    // "docker" prefix further down is tried.
    if (startsWithAny(name, {"br", "bridge", "virbr"}) || name.contains(QLatin1String("bridge")))
        return QStringLiteral("Bridge");
    if (startsWithAny(name, {"wl", "wlan", "wifi", "ath", "ra"}))
        return QStringLiteral("WiFi");
    if (startsWithAny(name, {"eth", "en", "em", "eno", "enp", "ens", "enx"}))
        return QStringLiteral("Ethernet");
    if (startsWithAny(name, {"tun", "tap", "veth", "docker", "vbox", "vmnet"}))
        return QStringLiteral("Virtual");
    return QStringLiteral("Unknown");
}

// The position in the table is the rank: "wlan0 (WiFi)" matches at index 1 and gives 2. The loop
// bound must equal the table's length.
int getInterfacePriority(const QString& displayName) {
    static const char* const ranked[] = {"Ethernet", "WiFi", "Bridge", "Virtual", "Loopback"};
    for (int i = 0; i < 5; ++i)
        if (displayName.contains(QLatin1String(ranked[i])))
            return i + 1;
    return 6;
}

QString dataSourceStringToDisplay(const QString& source) {
    const QLatin1String prefix(NETWORK_INTERFACE_PREFIX);
    if (!source.startsWith(prefix))
        return source;
    // "network_interface_eth0" leaves "eth0", which is shown as "eth0 (Ethernet)".
    const QString name = source.mid(prefix.size());
    return name + QStringLiteral(" (") + getInterfaceTypeByName(name) + QLatin1Char(')');
}

QString dataSourceDisplayToString(const QString& display) {
    if (display.isEmpty() || display == QLatin1String(LOCAL_TRAFFIC_CAPTURE))
        return QLatin1String(LOCAL_TRAFFIC_CAPTURE);
    // Cuts at the first " (": "eth0 (Ethernet)" gives "eth0", then "network_interface_eth0". Text
    // without a suffix is taken whole.
    const qsizetype cut = display.indexOf(QLatin1String(" ("));
    const QString name = cut < 0 ? display : display.left(cut);
    const QLatin1String prefix(NETWORK_INTERFACE_PREFIX);
    // A name that already has the prefix is kept, so it is not prefixed twice.
    return name.startsWith(prefix) ? name : prefix + name;
}

QStringList dataSourcePoolForDisplay(const QStringList& serviceSources) {
    QStringList shown;
    shown.reserve(serviceSources.size());
    for (const QString& s : serviceSources)
        shown << dataSourceStringToDisplay(s);
    const auto rank = [](const QString& s) {
        // Rank 0 puts local capture ahead of the best interface rank, which is 1.
        return s == QLatin1String(LOCAL_TRAFFIC_CAPTURE) ? 0 : getInterfacePriority(s);
    };
    std::stable_sort(shown.begin(), shown.end(),
                     [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return shown;
}

QCoro::Task<QStringList> getDataSourcePool(DataSourceFetch fetch) {
    const QStringList sources = co_await fetch();
    co_return dataSourcePoolForDisplay(sources);
}

QCoro::Task<QStringList> serviceDataSourcePool() {
    const DataSourceFetch fetch = [] { return RPCClient::instance().getDataSources(); };
    QStringList pool = co_await getDataSourcePool(fetch);
    co_return pool;
}
