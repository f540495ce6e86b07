/*
 * Answers a widget's tool-tip event with its whole text while that text is drawn cut. The check
 * runs when the tip is asked for, so nothing has to be kept up to date as the widget resizes.
 */
#include "app/components/cut_text.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace {

class CutTip : public QObject {
public:
    CutTip(QWidget* widget, std::function<QString()> wholeIfCut)
        : QObject(widget), widget_(widget), wholeIfCut_(std::move(wholeIfCut)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_ || event->type() != QEvent::ToolTip || !widget_->toolTip().isEmpty())
            return false;
        const QString whole = wholeIfCut_();
        if (whole.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, widget_);
        return true;
    }

private:
    QWidget* widget_;
    std::function<QString()> wholeIfCut_;
};

QString withoutSpaces(const QString& s) {
    QString out;
    for (const QChar c : s)
        if (!c.isSpace())
            out.append(c);
    return out;
}

} // namespace

namespace qv {

void tipWhenCut(QWidget* widget, std::function<QString()> wholeIfCut) {
    widget->installEventFilter(new CutTip(widget, std::move(wholeIfCut)));
}

// "Save changes" broken over two lines still counts as whole and gives an empty string; "Save
// cha…" differs once blanks are left out, so the full text comes back.
QString wholeIfCut(const QString& text, const QString& shown) {
    // Lines broken anywhere lose or gain only blanks.
    return withoutSpaces(shown) == withoutSpaces(text) ? QString() : text;
}

} // namespace qv
