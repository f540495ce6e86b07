#pragma once
// A page split into a fixed-width panel at the left (with a thin border line on its right) and an
// area filling the rest; or, unsplit, the panel alone filling the page. Switching keeps both parts
// as they are: nothing is rebuilt.

#include <QWidget>

class Layout2Columns : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of both parts.
    Layout2Columns(QWidget* left, QWidget* right, qreal leftWidth = 380, QWidget* parent = nullptr);
    QWidget* left() const { return left_; }
    QWidget* right() const { return right_; }
    // Unsplit: the right part is hidden and the left one fills the page.
    void setSplit(bool split);
    bool isSplit() const { return split_; }

    static constexpr int kBorder = 2;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* left_;
    QWidget* right_;
    QWidget* leftBox_;
    int leftWidth_;
    bool split_ = true;
};
