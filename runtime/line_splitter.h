#pragma once
// Turns the bytes read from the service into lines. The bytes are UTF-16LE text cut anywhere:
// an odd byte or half of a surrogate pair at the end of one read is kept for the next. A line
// ends at "\n", "\r\n" or a lone "\r"; a "\r" ending one read and a "\n" starting the next are
// one line end.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace qv {

class LineSplitter {
public:
    // Every line completed by these bytes, without its line end.
    QStringList feedBytes(QByteArrayView bytes);
    // The same for text that is already decoded.
    QStringList feedText(QStringView text);
    // The text after the last line end, held back until more arrives.
    const QString& pending() const { return current_; }
    // The longest line the last feed held, complete or not, in code units.
    qsizetype longestLine() const { return longest_; }
    // Forgets everything held, memory included (the link has ended).
    void clear();

private:
    // Takes every complete line out of current_, looking for line ends from `from` on.
    QStringList takeLines(qsizetype from);

    QString current_;
    qsizetype longest_ = 0;
    bool skipNextLf_ = false;
    bool haveOddByte_ = false;
    unsigned char oddByte_ = 0;
};

} // namespace qv
