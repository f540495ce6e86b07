#pragma once
// A round icon button of the toolkit: an icon in a square tap area with a light hover layer.

#include <functional>

#include <QAbstractButton>

class QVIconButton : public QAbstractButton {
    Q_OBJECT
public:
    QVIconButton(char16_t glyph, qreal iconSize, QColor color, std::function<void()> onPressed,
                 QWidget* parent = nullptr, int area = 40);
    void setGlyph(char16_t glyph);
    void setColor(const QColor& color);
    char16_t glyph() const { return glyph_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override { return QSize(area_, area_); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    char16_t glyph_;
    qreal iconSize_;
    QColor color_;
    int area_;
    bool hovered_ = false;
};
