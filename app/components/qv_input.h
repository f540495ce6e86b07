#pragma once
// The outlined text field with a floating label, in five kinds. Only the owner's input filters
// restrict what can be typed or pasted; a filter strips what it does not let through.

#include <functional>
#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/components/qv_text_controller.h"
#include "app/components/theme.h"

class QLineEdit;
class QTextEdit;
class QAbstractButton;
class QVIconButton;

enum class QVInputType { text, password, multiRoute, number, ipAddr };

// Turns an edited text into the text the field keeps.
using QVInputFormatter = std::function<QString(const QString&)>;

namespace QVInputFormatters {
// Lets only the characters 0 to 9 through.
QVInputFormatter digitsOnly();
// Lets only the given characters through.
QVInputFormatter allow(const QString& characters);
} // namespace QVInputFormatters

struct QVInputParams {
    QVInputType type = QVInputType::text;
    QString label;
    QVTextController* controller = nullptr; // owned by the caller; null: the field keeps its own
    bool disabled = false;
    qreal width = qv::kFill;
    std::optional<qreal> height;
    QList<QVInputFormatter> inputFormatters;
    QStringList autofillHints; // kept for the platform's autofill; nothing reads them here
    std::function<void()> onSubmitted;
    QWidget* suffix = nullptr; // multiRoute only; the field takes ownership
    std::optional<qv::theme::TextStyle> textStyle;
    // An icon before the text (text and password kinds); 0: none.
    char16_t prefixIcon = 0;
    // Password kind: starts with its text in clear, and the eye shows the state a tap leads to
    // (crossed while the text is shown), for forms that keep the shown flag themselves.
    bool textShown = false;
    bool eyeShowsNextState = false;
    std::function<void(bool shown)> onTextShownChanged;
};

class QVInput : public QWidget {
    Q_OBJECT
public:
    explicit QVInput(QVInputParams params, QWidget* parent = nullptr);

    QVInputType type() const { return params_.type; }
    QString text() const { return controller_->text(); }
    QVTextController* controller() const { return controller_; }
    // The label as drawn: two blanks, the label, one blank.
    QString shownLabel() const {
        return QStringLiteral("  ") + params_.label + QStringLiteral(" ");
    }
    void setLabel(const QString& label);
    void setFieldDisabled(bool disabled);
    bool isFieldDisabled() const { return params_.disabled; }

    bool isTextHidden() const { return hidden_; }
    // The label sits on the border (focused or holding text).
    bool isLabelFloating() const;
    QColor labelColor() const;
    QFont labelFont() const;
    QRectF labelRect() const;
    QColor eyeColor() const;

    QLineEdit* lineEdit() const { return line_; }
    QTextEdit* textEdit() const { return multi_; }
    QAbstractButton* eyeButton() const;
    QWidget* editor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void syncFromController();
    void onEditorChanged();
    QString applyFormatters(const QString& text) const;
    void toggleHidden();
    void layoutChildren();
    // The room the prefix icon takes before the text.
    int prefixWidth() const;
    QRectF borderRect() const;
    int contentHeight() const;
    // Half the floating label's line: the border starts this far below the top.
    qreal borderTop() const;
    void applyTextHiding();

    QVInputParams params_;
    QPointer<QVTextController> controller_;
    QLineEdit* line_ = nullptr;
    QTextEdit* multi_ = nullptr;
    QVIconButton* eye_ = nullptr;
    mutable qreal borderTop_ = -1;
    QPointer<QWidget> suffix_;
    bool hidden_ = false;
    bool syncing_ = false;
};
