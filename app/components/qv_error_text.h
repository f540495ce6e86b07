#pragma once
// A red, bold error line; an empty text takes no space at all.

#include <QLabel>

class QVErrorText : public QLabel {
    Q_OBJECT
public:
    explicit QVErrorText(const QString& text = {}, QWidget* parent = nullptr);
    void setErrorText(const QString& text);
};
