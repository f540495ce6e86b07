/*
 * Passes the settings dialog's requests to the shared RPC client and keeps no state between them.
 * Single-request methods hand back the client's task directly, while the two compound ones await
 * their steps in sequence.
 */
#include "app/providers/settings_provider.h"

#include "app/rpc_client/rpc_client.h"

QCoro::Task<SDKConfig> SettingsProvider::getSDKConfig() {
    return RPCClient::instance().getSDKConfig();
}

QCoro::Task<> SettingsProvider::setSDKConfig(SDKConfig config) {
    return RPCClient::instance().setSDKConfig(std::move(config));
}

QCoro::Task<> SettingsProvider::saveAndRestart(SDKConfig config) {
    RPCClient& rpc = RPCClient::instance();
    auto saving = rpc.setSDKConfig(config);
    // The restart is requested only after saving has finished; if saving throws, the exception
    // leaves here and the service is not restarted.
    co_await std::move(saving);
    auto restarting = rpc.restartService();
    co_await std::move(restarting);
}

QCoro::Task<QStringList> SettingsProvider::getDnsServers() {
    return RPCClient::instance().getDnsServers();
}

QCoro::Task<> SettingsProvider::setDnsServers(QStringList servers) {
    return RPCClient::instance().setDnsServers(std::move(servers));
}

QCoro::Task<> SettingsProvider::setIpv6ManualMode(bool manualMode) {
    return RPCClient::instance().setIpv6ManualMode(manualMode);
}

QCoro::Task<> SettingsProvider::changeIpv6ManualMode(bool manualMode) {
    RPCClient& rpc = RPCClient::instance();
    auto sendMode = rpc.setIpv6ManualMode(manualMode);
    co_await std::move(sendMode);
    // Switching manual mode off sends only the mode and leaves the IPv6 setting itself untouched.
    if (manualMode) {
        auto sendIpv6 = rpc.setIpv6(true);
        co_await std::move(sendIpv6);
    }
}
