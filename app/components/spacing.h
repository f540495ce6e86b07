#pragma once
// A fixed empty gap: exactly its width and height, drawing nothing.

#include <QWidget>

class Spacing : public QWidget {
    Q_OBJECT
public:
    Spacing(qreal width, qreal height, QWidget* parent = nullptr);
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

private:
    QSize size_;
};
