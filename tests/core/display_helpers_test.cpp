#include <gtest/gtest.h>

#include "app/utils/data_source.h"
#include "app/utils/ipv4.h"
#include "tests/support/run_task.h"

namespace {

TEST(IPv4, StrictDottedDecimal) {
    for (const char* valid : {"10.0.0.1", "0.0.0.0", "255.255.255.255", "192.168.001.010"})
        EXPECT_TRUE(isValidIPv4(valid)) << valid;
    for (const char* invalid :
         {"256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "", " 10.0.0.1", "10.0.0.1 ", "10.0. 0.1",
          "+1.2.3.4", "-1.2.3.4", "0x0a.0.0.1", "1..2.3", "1.2.3.", ".1.2.3", "0001.2.3.4",
          "1.2.3.4\n", "１.2.3.4", "999.0.0.0"})
        EXPECT_FALSE(isValidIPv4(invalid)) << '"' << invalid << '"';
}

TEST(DataSources, InterfaceKindByName) {
    const std::pair<const char*, const char*> cases[] = {
        {"lo", "Loopback"},        {"lo0", "Unknown"},     {"br0", "Bridge"},
        {"virbr0", "Bridge"},      {"mybridge", "Bridge"}, {"wlp2s0", "WiFi"},
        {"wlan0", "WiFi"},         {"ath9k", "WiFi"},      {"rabbit0", "WiFi"},
        {"enp3s0", "Ethernet"},    {"eth0", "Ethernet"},   {"em1", "Ethernet"},
        {"enx00e04c", "Ethernet"}, {"tun0", "Virtual"},    {"docker0", "Virtual"},
        {"veth12ab", "Virtual"},   {"vmnet8", "Virtual"},  {"xyz", "Unknown"},
        {"", "Unknown"},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(getInterfaceTypeByName(name), kind) << name;
}

TEST(DataSources, DisplayFormBothWays) {
    struct Row {
        const char* stored;
        const char* shown;
        const char* storedAgain; // what the shown form converts back to
    };
    const Row rows[] = {
        {"network_interface_wlp2s0", "wlp2s0 (WiFi)", "network_interface_wlp2s0"},
        {"network_interface_enp3s0", "enp3s0 (Ethernet)", "network_interface_enp3s0"},
        {"network_interface_lo", "lo (Loopback)", "network_interface_lo"},
        {"network_interface_rabbit0", "rabbit0 (WiFi)", "network_interface_rabbit0"},
        {"local_traffic_capture", "local_traffic_capture", "local_traffic_capture"},
        {"something_else", "something_else", "network_interface_something_else"},
    };
    for (const auto& [stored, shown, storedAgain] : rows) {
        EXPECT_EQ(dataSourceStringToDisplay(stored), shown);
        EXPECT_EQ(dataSourceDisplayToString(dataSourceStringToDisplay(stored)), storedAgain);
    }
    EXPECT_EQ(dataSourceDisplayToString("eth0 (Ethernet)"), "network_interface_eth0");
    EXPECT_EQ(dataSourceDisplayToString(""), "local_traffic_capture");
    EXPECT_EQ(dataSourceDisplayToString("eth0"), "network_interface_eth0");
    EXPECT_EQ(dataSourceDisplayToString("network_interface_eth0 (Ethernet)"),
              "network_interface_eth0");
}

TEST(DataSources, PoolOrderLocalFirstThenRankKeepingTheServiceOrder) {
    EXPECT_EQ(
        dataSourcePoolForDisplay({"network_interface_lo", "network_interface_eth0",
                                  "local_traffic_capture", "network_interface_wlan0"}),
        QStringList({"local_traffic_capture", "eth0 (Ethernet)", "wlan0 (WiFi)", "lo (Loopback)"}));
    EXPECT_EQ(dataSourcePoolForDisplay({"network_interface_xyz", "network_interface_wlan1",
                                        "network_interface_enp2", "network_interface_wlan0",
                                        "network_interface_eth1", "network_interface_docker0",
                                        "network_interface_br0"}),
              QStringList({"enp2 (Ethernet)", "eth1 (Ethernet)", "wlan1 (WiFi)", "wlan0 (WiFi)",
                           "br0 (Bridge)", "docker0 (Virtual)", "xyz (Unknown)"}));
}

TEST(DataSources, PoolComesFromTheServiceAndPassesItsFailure) {
    auto ok = qvtest::runTask(getDataSourcePool([]() -> QCoro::Task<QStringList> {
        co_return QStringList{"network_interface_lo", "local_traffic_capture"};
    }));
    ASSERT_TRUE(ok.ok()) << ok.errorText();
    EXPECT_EQ(*ok.value, QStringList({"local_traffic_capture", "lo (Loopback)"}));

    auto failed = qvtest::runTask(getDataSourcePool([]() -> QCoro::Task<QStringList> {
        throw std::runtime_error("link lost");
        co_return QStringList{};
    }));
    EXPECT_TRUE(failed.threw<std::runtime_error>());
}

} // namespace
