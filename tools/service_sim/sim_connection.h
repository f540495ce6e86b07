#pragma once
// One accepted stream socket on the main loop: non-blocking reads and buffered writes through
// socket notifiers (Qt Core only).

#include <deque>
#include <memory>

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
    // Bytes that `keep` holds: written from where they lie, kept until they have gone out.
    void write(const QByteArray& bytes, std::shared_ptr<const void> keep);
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
    struct Chunk {
        QByteArray bytes;
        std::shared_ptr<const void> keep;
    };
    // What waits to go out, in order: a reply of megabytes queued behind another is not copied.
    std::deque<Chunk> pending_;
    // How much of the first chunk has gone out.
    qsizetype sent_ = 0;
    bool closing_ = false;
};

} // namespace qv::sim
