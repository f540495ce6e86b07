#pragma once
// Turns decoded text chunks into lines. A line ends at "\n", "\r\n" or a lone "\r"; a "\r" at the
// end of one chunk followed by "\n" at the start of the next is one line end.

#include <functional>

#include <QString>

namespace qv::sim {

class LineSplitter {
public:
    using LineFn = std::function<void(const QString& line)>;

    // A line that grows beyond maxLine code units without an end is dropped (and reported through
    // the callback's caller as a false return from feed), so a peer cannot exhaust memory.
    explicit LineSplitter(qsizetype maxLine = 64 * 1024 * 1024) : maxLine_(maxLine) {}

    // Feeds one chunk; calls onLine for every complete line. Returns false when an over-long
    // partial line had to be dropped.
    bool feed(const QString& chunk, const LineFn& onLine);
    void reset();
    qsizetype pending() const { return partial_.size(); }

private:
    QString partial_;
    bool afterCr_ = false;
    bool discarding_ = false;
    qsizetype maxLine_;
};

} // namespace qv::sim
