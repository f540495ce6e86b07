#pragma once
// The one push button of the interface, in four styles. The owner hands it its parameters again at
// every refresh (apply), so that disabled, loading and the label follow the owner's state.

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include "app/components/theme.h"

class QVLoadingIcon;

enum class QVButtonType { primary, secondary, select, link };
enum class QVTextAlign { left, right, center };

struct QVBorder {
    QColor color;
    qreal width = 1;
};

struct QVButtonParams {
    // Absent: as wide as the content; qv::kFill: as wide as the parent allows.
    std::optional<qreal> width;
    qreal height = 44;
    QString label;
    QVButtonType type = QVButtonType::primary;
    bool disabled = false;
    bool loading = false;
    std::function<void()> onPressed;
    // Replaces icon, loading icon and text (primary, secondary, link). The button takes ownership.
    QWidget* child = nullptr;
    std::optional<char16_t> icon;
    QVTextAlign textAlign = QVTextAlign::center;
    std::optional<QColor> color;    // secondary: background
    std::optional<QVBorder> border; // secondary: border (absent: 1 px navy)
    qv::theme::TextStyle textStyle; // merged over the style's own (primary, secondary)
};

class QVButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QVButton(QVButtonParams params, QWidget* parent = nullptr);

    // Takes every parameter anew. A child given here replaces the previous one; a null child in
    // `params` keeps the current child.
    void apply(QVButtonParams params);
    void setLabel(const QString& label);
    void setButtonType(QVButtonType type);
    void setButtonDisabled(bool disabled);
    void setLoading(bool loading);

    const QVButtonParams& params() const { return params_; }
    QString label() const { return params_.label; }
    QVButtonType buttonType() const { return params_.type; }
    bool isLoading() const { return params_.loading; }
    bool isButtonDisabled() const { return params_.disabled; }
    bool isInactive() const { return params_.disabled || params_.loading; }
    QWidget* child() const { return child_; }
    // The turning icon, while one is shown (primary and secondary styles, loading, no child).
    QVLoadingIcon* loadingIcon() const;

    // The style's own text style merged with the owner's (what the label is drawn with).
    qv::theme::TextStyle effectiveTextStyle() const { return style_; }
    QColor textColor() const;
    // Side of the icon or loading icon (1.2 times the merged font size).
    qreal iconSide() const;
    // Where the icon (or loading icon) and the label are drawn, in the button's coordinates.
    QRectF iconRect() const;
    QRectF labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void refreshState();
    void placeContent();
    bool hasIconSlot() const;
    QRectF contentRect() const;
    qreal contentWidth() const;
    // The width the content and padding need, for a button given a width of its own.
    int labelledWidth() const;
    QMargins padding() const;
    void paintBackground(QPainter& p);
    void paintFocusRing(QPainter& p);
    // Where a link's ring goes, around its words or child (empty for the other styles).
    QRectF linkRingLine() const;
    static qv::theme::TextStyle styleFor(const QVButtonParams& params);

    QVButtonParams params_;
    QPointer<QWidget> child_;
    QVLoadingIcon* spinner_ = nullptr;
    bool hovered_ = false;
    bool shownInactive_ = false;
    // Kept by refreshState(): the label's style, font and measures.
    qv::theme::TextStyle style_;
    QFont font_;
    qreal labelAdvance_ = 0;
    qreal lineHeight_ = 0;
    // The label as last cut to fit, and what it was cut for.
    QString elided_;
    QFont elidedFont_;
    qreal elidedWidth_ = -1;
};
