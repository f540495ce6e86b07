#pragma once
// Holds the map view's transformation (outline units to view pixels) and tells its listeners
// when it changes.

#include <QObject>
#include <QTransform>

class TransformationController : public QObject {
    Q_OBJECT
public:
    explicit TransformationController(QObject* parent = nullptr) : QObject(parent) {}

    const QTransform& value() const { return value_; }
    void setValue(const QTransform& value) {
        if (value == value_)
            return;
        value_ = value;
        emit changed();
    }

signals:
    void changed();

private:
    QTransform value_;
};
