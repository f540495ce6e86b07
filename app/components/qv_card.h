#pragma once
// A white card with a thin navy border and rounded corners around one child.

#include <optional>

#include <QPointer>
#include <QWidget>

class QVCard : public QWidget {
    Q_OBJECT
public:
    // width may be qv::kFill; without height the card is as tall as its content.
    QVCard(QWidget* child, qreal width, std::optional<qreal> height = std::nullopt,
           QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    // Replaces the content; the previous child is deleted.
    void setChild(QWidget* child);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> child_;
};
