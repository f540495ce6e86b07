/*
 * Breaks a plain text into a limited number of lines for a given width and draws them itself
 * instead of leaving that to QLabel. linesFor is the single source of the line breaks: painting,
 * height-for-width and the tool tip all go through it, so the measured height matches what is
 * drawn. Nothing is cached, so a new width, font or text takes effect at the next call.
 */
#include "app/components/qv_elided_label.h"

#include <QPainter>
#include <QTextLayout>

#include "app/components/cut_text.h"

QVElidedLabel::QVElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), maxLines_(qMax(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(text);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Only a label of several lines has a height that depends on its width; this flag has to agree
    // with hasHeightForWidth.
    p.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(p);
    qv::tipWhenCut(this,
                   [this] { return qv::wholeIfCut(QLabel::text(), shownLines().join(u' ')); });
}

void QVElidedLabel::setMaxLines(int lines) {
    maxLines_ = qMax(1, lines);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(p);
    updateGeometry();
    update();
}

// Without a usable width the whole text comes back as one line, and an empty text gives no lines
// at all.
QStringList QVElidedLabel::linesFor(int width) const {
    const QFontMetrics fm(font());
    const QString whole = text();
    if (width <= 0 || whole.isEmpty())
        return whole.isEmpty() ? QStringList() : QStringList{whole};
    if (maxLines_ == 1)
        return {fm.elidedText(whole, Qt::ElideRight, width)};
    QTextLayout layout(whole, font());
    QTextOption opt;
    // Breaks between words where possible and inside a word only when it is wider than the line.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QStringList lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3, the first two lines are taken as laid out and the third gets
        // everything from its start onwards. elidedText adds the ellipsis only if that rest is too
        // wide.
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest of the text, cut.
            lines << fm.elidedText(whole.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList QVElidedLabel::shownLines() const {
    return linesFor(contentsRect().width());
}

QSize QVElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    const int w = fm.horizontalAdvance(text()) + 1;
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

// The label may shrink until just the ellipsis fits, so a long text does not force its layout
// wide.
QSize QVElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return QSize(fm.horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
                 fm.height() + m.top() + m.bottom());
}

int QVElidedLabel::heightForWidth(int width) const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // An empty text still takes the height of one line.
    const int lines = qMax(1, int(linesFor(width - m.left() - m.right()).size()));
    return lines * fm.lineSpacing() + m.top() + m.bottom();
}

void QVElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect box = contentsRect();
    const QFontMetrics fm(font());
    const QStringList lines = linesFor(box.width());
    const int total = int(lines.size()) * fm.lineSpacing();
    int y = box.top();
    // Centres the block of lines: a 40 px box with 30 px of text starts 5 px down. When the text
    // is taller than the box, the offset stays 0 so that the first line remains visible.
    if (alignment() & Qt::AlignVCenter)
        y += qMax(0, (box.height() - total) / 2);
    for (const QString& line : lines) {
        p.drawText(QRect(box.left(), y, box.width(), fm.lineSpacing()),
                   int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}
