/*
 * Cuts incoming chunks into lines and carries an unfinished tail over to the next call in
 * partial_. afterCr_ and discarding_ also outlive a call: one swallows the "\n" of a split "\r\n",
 * the other skips the rest of an over-long line up to its end. reset() clears all three.
 */
#include "tools/service_sim/sim_line_splitter.h"

namespace qv::sim {

bool LineSplitter::feed(const QString& chunk, const LineFn& onLine) {
    bool intact = true;
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const QChar c = chunk.at(i);
        if (c == u'\n' && afterCr_ && i == start && partial_.isEmpty() && !discarding_) {
            // the "\n" of a "\r\n" split across two chunks
            afterCr_ = false;
            start = i + 1;
            continue;
        }
        afterCr_ = false;
        if (c != u'\n' && c != u'\r')
            continue;
        if (discarding_) {
            discarding_ = false;
        } else {
            partial_.append(QStringView(chunk).mid(start, i - start));
            const QString line = std::exchange(partial_, QString());
            onLine(line);
        }
        if (c == u'\r') {
            if (i + 1 < chunk.size()) {
                if (chunk.at(i + 1) == u'\n')
                    ++i;
            } else {
                afterCr_ = true;
            }
        }
        start = i + 1;
    }
    if (start < chunk.size() && !discarding_) {
        partial_.append(QStringView(chunk).mid(start));
        // Only an unfinished tail is measured. With maxLine 4, "abcdef" returns false, and a
        // following "gh\nij\n" delivers just "ij".
        if (partial_.size() > maxLine_) {
            partial_.clear();
            partial_.squeeze();
            discarding_ = true;
            intact = false;
        }
    }
    return intact;
}

void LineSplitter::reset() {
    partial_.clear();
    afterCr_ = false;
    discarding_ = false;
}

} // namespace qv::sim
