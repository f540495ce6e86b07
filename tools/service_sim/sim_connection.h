#pragma once
// One accepted stream socket on the main loop: non-blocking reads and buffered writes through
// socket notifiers (Qt Core only).

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

namespace qv::sim {

class SimConnection : public QObject {
    Q_OBJECT
public:
    // Takes ownership of a connected, non-blocking descriptor.
    explicit SimConnection(int fd, QObject* parent = nullptr);
    ~SimConnection() override;

    void write(const QByteArray& bytes);
    // Closes once everything written has gone out, then deletes itself.
    void closeAfterWrites();
    // Closes at once, dropping what was not written.
    void abort();

signals:
    void received(const QByteArray& bytes);
    // The peer closed, or reading or writing failed; emitted once, not for abort().
    void closed();

private:
    void onReadable();
    void flush();
    void shutDown(bool notify);

    int fd_;
    QSocketNotifier* readNotifier_;
    QSocketNotifier* writeNotifier_;
    QByteArray pending_;
    // How much of pending_ has gone out: a reply of megabytes is not moved up at every send.
    qsizetype sent_ = 0;
    bool closing_ = false;
};

} // namespace qv::sim
