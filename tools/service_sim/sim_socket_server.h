#pragma once
// The socket front end: the two Unix-domain stream sockets BASE_tx (service to interface) and
// BASE_rx (interface to service), mode 0600. One connection on each makes a link; one interface
// is served at a time, and the next pair is accepted after a disconnect. Text is UTF-16LE,
// lines end with "\r\n" going out; "\n", "\r\n" and a lone "\r" are accepted coming in.

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include "tools/service_sim/sim_connection.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_line_splitter.h"

namespace qv::sim {

class SimSocketServer : public QObject {
    Q_OBJECT
public:
    SimSocketServer(SimEngine& engine, QString base, QObject* parent = nullptr);
    ~SimSocketServer() override;

    // Creates the parent folder when missing and both sockets; false with errorString() set.
    bool listen();
    // Ends the link and removes both sockets.
    void close();
    QString errorString() const { return error_; }
    QString readPipePath() const { return base_ + QStringLiteral("_tx"); }
    QString writePipePath() const { return base_ + QStringLiteral("_rx"); }
    bool linked() const { return session_ != 0; }

private:
    struct Listener {
        QString path;
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
    };

    bool openListener(Listener& l);
    void closeListener(Listener& l);
    void accept(Listener& l, QPointer<SimConnection>& slot, bool isWriteSide);
    void updateNotifiers();
    void tryPair();
    void readRequests(const QByteArray& bytes);
    QByteArray encoded(const QString& text, bool lineEnd = true);
    void connectionDropped(SimConnection* socket);
    void dropConnections();
    void refusingChanged(bool refusing);

    SimEngine& engine_;
    QPointer<SimEngine> engineGuard_;
    QString base_;
    QString error_;
    Listener tx_;
    Listener rx_;
    QPointer<SimConnection> txConn_;
    QPointer<SimConnection> rxConn_;
    SimEngine::SessionId session_ = 0;
    QStringDecoder decoder_{QStringDecoder::Utf16LE};
    QStringEncoder encoder_{QStringEncoder::Utf16LE};
    LineSplitter splitter_;
    QByteArray early_;
    bool wanted_ = false;
};

} // namespace qv::sim
