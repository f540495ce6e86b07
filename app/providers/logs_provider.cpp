/*
 * Forwards each log request to the RPC client and hands back the client's task without awaiting
 * it, so the result goes directly to the caller that awaits it and nothing is stored or signalled
 * here.
 */
#include "app/providers/logs_provider.h"

#include "app/rpc_client/rpc_client.h"

QCoro::Task<ServiceLog> LogsProvider::getServiceLog() {
    return RPCClient::instance().getServiceLog();
}

QCoro::Task<std::vector<ActionLog>> LogsProvider::getActionLogs() {
    return RPCClient::instance().getActionLogs();
}

QCoro::Task<QString> LogsProvider::getActionLogFilePath() {
    return RPCClient::instance().getActionLogFilePath();
}

// Taken by value so that the string can be moved into the request.
QCoro::Task<> LogsProvider::setActionLogFilePath(QString path) {
    return RPCClient::instance().setActionLogFilePath(std::move(path));
}

QCoro::Task<TrafficLog> LogsProvider::getTrafficLogs(std::int64_t from, std::int64_t to) {
    return RPCClient::instance().getTrafficLogs(from, to);
}

QCoro::Task<QString> LogsProvider::getTrafficLogFolder() {
    return RPCClient::instance().getTrafficLogFolder();
}

QCoro::Task<> LogsProvider::setTrafficLogFolder(QString folder) {
    return RPCClient::instance().setTrafficLogFolder(std::move(folder));
}
