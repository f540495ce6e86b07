#pragma once
// A plain-text label that wraps onto at most a given number of lines and ends what does not fit
// with an ellipsis. text() stays the whole text, and so do the accessible name and, while the
// text is cut, the tool tip.

#include <QLabel>

class QVElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit QVElidedLabel(const QString& text = QString(), int maxLines = 1,
                           QWidget* parent = nullptr);

    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // The lines as drawn at the current width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList linesFor(int width) const;
    int maxLines_;
};
