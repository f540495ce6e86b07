#pragma once
// The error view every feature page shows in place of its content: the text centred, red, bold,
// 18 px, with 16 px of space on every side, optionally followed by the line asking the user to
// contact Quorvane.

#include <QLabel>

namespace qv {

class ErrorView : public QLabel {
    Q_OBJECT
public:
    explicit ErrorView(QWidget* parent = nullptr);

    // The contact line is read in the current language at every call, so a language change is
    // one more call.
    void setError(const QString& text, bool withContactLine);

    // The text followed by an empty line and the contact line.
    static QString withContactLine(const QString& text);
    // What a feature page shows when a fetch fails. Not in the text table: the same in every
    // language.
    static QString unknownError();
};

} // namespace qv
