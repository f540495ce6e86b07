#pragma once
// The text of a field, owned by whoever needs to read or set it; a QVInput shows and edits it.
// Qt Core only, so that a state holder may own one.

#include <QObject>
#include <QString>

class QVTextController : public QObject {
    Q_OBJECT
public:
    explicit QVTextController(QObject* parent = nullptr) : QObject(parent) {}
    explicit QVTextController(QString text, QObject* parent = nullptr)
        : QObject(parent), text_(std::move(text)), cursor_(int(text_.size())) {}

    QString text() const { return text_; }
    int cursorPosition() const { return cursor_; }
    // Sets the text; the cursor moves to its end unless given.
    void setText(const QString& text, int cursor = -1);
    void setCursorPosition(int cursor);
    void clear() { setText(QString()); }

signals:
    // Text or cursor moved.
    void changed();

private:
    QString text_;
    int cursor_ = 0;
};
