/*
 * Implements a push button with four looks that share one state. Setters and apply() change the
 * parameters and then call refreshState(), which derives style, text metrics, accessibility role,
 * enabled state, spinner and size limits from them. The geometry helpers work from those kept
 * values, and painting, the spinner's position and the cut-label tip all rely on the same helpers,
 * so they agree on where things are. A button that turns inactive while focused stays enabled for
 * Qt until the focus leaves, so code that reacts to input has to ask isInactive() rather than
 * isEnabled().
 */
#include "app/components/qv_button.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/cut_text.h"
#include "app/components/focus_ring.h"
#include "app/components/keyboard_tap.h"
#include "app/components/qv_icon.h"
#include "app/components/widget_util.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {
constexpr qreal kIconGap = 5;
// Used on both sides of a select button, not just the left.
constexpr qreal kSelectPaddingLeft = 12;
} // namespace

QVButton::QVButton(QVButtonParams params, QWidget* parent) : QAbstractButton(parent) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    // A button drawn with a child alone is named by it.
    a11y.name = [this] { return child_ ? child_->accessibleName() : QString(); };
    a11y.state = [this](QAccessible::State& s) {
        s.busy = params_.loading;
        // Kept enabled while it holds the focus (below); inert all the same.
        if (isInactive())
            s.disabled = true;
    };
    a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { click(); }}};
    setObjectName(QStringLiteral("QVButton"));
    // Enter presses a focused button as Space does.
    qv::tapByKeyboard(this, [this] { click(); });
    setFocusPolicy(Qt::StrongFocus);
    qv::focus::follow(this);
    // Offers the whole label as a tip only when it does not fit. The width allowance of 0.5 is the
    // one paintEvent() uses, so the tip and the painted ellipsis follow the same limit. A button
    // showing a child paints no label and gives no tip.
    qv::tipWhenCut(this, [this] {
        if (child_ && params_.type != QVButtonType::select)
            return QString();
        const QFontMetricsF fm(font_.resolve(font()));
        return qv::wholeIfCut(
            params_.label, fm.elidedText(params_.label, Qt::ElideRight, labelRect().width() + 0.5));
    });
    qv::focus::ringOutside(
        this, [this] { return linkRingLine(); }, 4);
    // The inactive check is needed here because a focused button can still be enabled, and so
    // clickable, while it is loading or disabled. The action is copied before it runs: it may call
    // apply(), which replaces params_ and would destroy the function being executed.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (isInactive() || !params_.onPressed)
            return;
        auto action = params_.onPressed;
        qv::guard(QStringLiteral("QVButton.onPressed"), action);
    });
    apply(std::move(params));
}

// Replaces all parameters at once. A new child is taken over by the button and the previous one is
// deleted; a null child leaves the present one in place, so a child cannot be removed this way.
// The pointer is kept in child_ alone and cleared in the parameters.
void QVButton::apply(QVButtonParams params) {
    QWidget* newChild = params.child;
    params.child = nullptr;
    params_ = std::move(params);
    if (newChild && newChild != child_) {
        delete child_;
        child_ = newChild;
        child_->setParent(this);
        // Mouse events pass through the child to the button; otherwise a press on the child would
        // not click it.
        child_->setAttribute(Qt::WA_TransparentForMouseEvents);
        child_->show();
    }
    setText(params_.label);
    refreshState();
}

void QVButton::setLabel(const QString& label) {
    if (params_.label == label)
        return;
    params_.label = label;
    setText(label);
    refreshState();
}

void QVButton::setButtonType(QVButtonType type) {
    if (params_.type == type)
        return;
    params_.type = type;
    refreshState();
}

void QVButton::setButtonDisabled(bool disabled) {
    if (params_.disabled == disabled)
        return;
    params_.disabled = disabled;
    refreshState();
}

void QVButton::setLoading(bool loading) {
    if (params_.loading == loading)
        return;
    params_.loading = loading;
    refreshState();
}

// The spinner is kept and hidden once loading ends, so its existence alone does not mean that it
// is showing.
QVLoadingIcon* QVButton::loadingIcon() const {
    return spinner_ && !spinner_->isHidden() ? spinner_ : nullptr;
}

// Runs after every parameter change. The style and metrics come first because the spinner's size
// and colour, the minimum width and the placement below are computed from them.
void QVButton::refreshState() {
    // Everything the label's look depends on changes only here: paint reads what is kept.
    style_ = styleFor(params_);
    font_ = style_.font();
    const QFontMetricsF fm(font_);
    labelAdvance_ = fm.horizontalAdvance(params_.label);
    lineHeight_ = fm.height();
    // Drops the kept cut of the label, so the next paint elides the new text even if the width and
    // font are unchanged.
    elidedWidth_ = -1;

    qv::a11y::traits(this).role =
        params_.type == QVButtonType::link ? QAccessible::Link : QAccessible::Button;
    const bool inactive = isInactive();
    // Qt moves the focus on from a widget it disables: a focused button that turns inactive
    // while its action runs keeps the focus, so that the keyboard and a screen reader stay where
    // the action started. It is disabled once the focus leaves.
    if (hasFocus() && isEnabled() && inactive != shownInactive_)
        qv::a11y::raiseStateChange(this, qv::a11y::Flag::disabled);
    shownInactive_ = inactive;
    setEnabled(!inactive || hasFocus());
    setCursor(inactive ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // An inactive button shows no hover. When it becomes active again under a resting pointer, the
    // hover returns only with the next enter event.
    if (inactive)
        hovered_ = false;

    // Only the two filled looks without a child show a spinner. It is made on first need and then
    // reused, with its size and colour brought up to date here each time.
    const bool wantSpinner =
        params_.loading && !child_ &&
        (params_.type == QVButtonType::primary || params_.type == QVButtonType::secondary);
    if (wantSpinner && !spinner_)
        spinner_ = new QVLoadingIcon(iconSide(), textColor(), this);
    if (spinner_) {
        spinner_->setIconSize(iconSide());
        spinner_->setColor(textColor());
        spinner_->setVisible(wantSpinner);
    }
    if (child_)
        child_->setVisible(params_.type != QVButtonType::select);

    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Three cases: no width follows the content, fill takes the space the layout gives, and a
    // number fixes the width. The first two reset the minimum and maximum, or limits left by an
    // earlier fixed width would still hold. With a number, a primary label 120 wide needs 120 + 8
    // + 8 = 136, so a given width of 100 becomes 136.
    if (!params_.width) {
        if (params_.type == QVButtonType::link)
            policy.setHorizontalPolicy(QSizePolicy::Preferred);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else if (qv::isFill(*params_.width)) {
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setFixedWidth(qMax(qRound(*params_.width), labelledWidth()));
    }
    setFixedHeight(qRound(params_.height));
    setSizePolicy(policy);
    updateGeometry();
    // Called directly because a resize event comes only when the size changes, while a new label
    // or spinner can move the content within the same size.
    placeContent();
    update();
}

// The owner's text style is merged into the primary and secondary looks only; select and link keep
// their fixed styles.
TextStyle QVButton::styleFor(const QVButtonParams& params) {
    const bool inactive = params.disabled || params.loading;
    switch (params.type) {
    case QVButtonType::primary:
        return TextStyle{18, 700, QColor(kWhite), {}, {}}.merged(params.textStyle);
    case QVButtonType::secondary:
        return TextStyle{18, 700, QColor(inactive ? kWhite : kNavy), {}, {}}.merged(
            params.textStyle);
    case QVButtonType::select:
        // Depends on disabled alone, so a select that is loading keeps its navy text.
        return TextStyle{13, 600, QColor(params.disabled ? kGrey : kNavy), 0.01, {}};
    case QVButtonType::link:
        return TextStyle{14, 700, QColor(inactive ? kGrey : kLinkBlue), {}, true};
    }
    return {};
}

QColor QVButton::textColor() const {
    // The icon takes the style's own colour, never one given by the owner's text style.
    switch (params_.type) {
    case QVButtonType::primary:
        return QColor(kWhite);
    case QVButtonType::secondary:
        return QColor(isInactive() ? kWhite : kNavy);
    default:
        return style_.colorOr(QColor(kNavy));
    }
}

qreal QVButton::iconSide() const {
    // Scales with the text: the default size 18 gives an icon of 21.6. A style without a size
    // falls back to 25.
    return style_.size ? 1.2 * *style_.size : 25.0;
}

// Loading claims the slot even when no icon is set, since the spinner goes there. Starting to load
// can therefore widen the content and shift the label.
bool QVButton::hasIconSlot() const {
    if (child_ ||
        (params_.type != QVButtonType::primary && params_.type != QVButtonType::secondary))
        return false;
    return params_.loading || params_.icon.has_value();
}

QMargins QVButton::padding() const {
    switch (params_.type) {
    case QVButtonType::secondary:
        return {8, 4, 8, 4};
    case QVButtonType::primary:
        return {8, 0, 8, 0};
    case QVButtonType::select:
        return {int(kSelectPaddingLeft), 0, int(kSelectPaddingLeft), 0};
    case QVButtonType::link:
        return {};
    }
    return {};
}

QRectF QVButton::contentRect() const {
    return QRectF(rect()).marginsRemoved(padding());
}

// Width of the child, or of the icon, gap and label in a row: at text size 18, a label of 100 with
// an icon takes 100 + 21.6 + 5 = 126.6. An empty label drops the gap, which leaves a lone icon
// centred.
qreal QVButton::contentWidth() const {
    if (child_ && params_.type != QVButtonType::select)
        return child_->sizeHint().width();
    qreal w = labelAdvance_;
    if (hasIconSlot())
        w += iconSide() + (params_.label.isEmpty() ? 0 : kIconGap);
    return w;
}

int QVButton::labelledWidth() const {
    // A given width is the least a label gets: a longer one, as another language's, widens the
    // button rather than being cut. A drop-down's value is cut instead, as its column is fixed.
    if (params_.type == QVButtonType::select)
        return 0;
    const QMargins m = padding();
    return qCeil(contentWidth()) + m.left() + m.right();
}

QSize QVButton::sizeHint() const {
    const QMargins m = padding();
    int w;
    if (params_.width && !qv::isFill(*params_.width))
        w = qMax(qRound(*params_.width), labelledWidth());
    else
        w = qCeil(contentWidth()) + m.left() + m.right();
    return QSize(w, qRound(params_.height));
}

// Only a fill button that is not a link may shrink to zero width, its label then being cut. The
// others refuse to go below their hint.
QSize QVButton::minimumSizeHint() const {
    if (params_.width && !qv::isFill(*params_.width))
        return sizeHint();
    if (params_.type == QVButtonType::link || !params_.width)
        return sizeHint();
    return QSize(0, qRound(params_.height));
}

// Centres icon and label as one row and returns the icon's part. In a primary button 200 wide, a
// row of 126.6 starts at 100 - 63.3 = 36.7; the icon ends at 58.3 and the label starts at 63.3. A
// row too wide for the content starts at its left edge.
QRectF QVButton::iconRect() const {
    if (!hasIconSlot())
        return {};
    const QRectF c = contentRect();
    const qreal side = iconSide();
    const qreal row = qMin(contentWidth(), c.width());
    const qreal x = c.center().x() - row / 2;
    return QRectF(x, c.center().y() - side / 2, side, side);
}

QRectF QVButton::labelRect() const {
    if (child_ && params_.type != QVButtonType::select)
        return {};
    const QRectF c = contentRect();
    const qreal textW = qMin(labelAdvance_, c.width());
    const qreal h = lineHeight_;
    const qreal y = c.center().y() - h / 2;
    switch (params_.type) {
    case QVButtonType::primary:
    case QVButtonType::secondary: {
        const QRectF icon = iconRect();
        if (!icon.isNull()) {
            const qreal x = icon.right() + kIconGap;
            // The label gets what is left beside the icon, and zero rather than a negative width
            // when the icon uses it all up.
            return QRectF(x, y, qMax<qreal>(0, qMin(textW, c.right() - x)), h);
        }
        return QRectF(c.center().x() - textW / 2, y, textW, h);
    }
    case QVButtonType::select:
        return QRectF(c.left(), y, textW, h);
    case QVButtonType::link: {
        qreal x = c.center().x() - textW / 2;
        if (params_.textAlign == QVTextAlign::left)
            x = c.left();
        else if (params_.textAlign == QVTextAlign::right)
            x = c.right() - textW;
        return QRectF(x, y, textW, h);
    }
    }
    return {};
}

void QVButton::placeContent() {
    if (spinner_ && !spinner_->isHidden())
        spinner_->move(iconRect().topLeft().toPoint());
    if (child_ && params_.type != QVButtonType::select) {
        const QRect c = contentRect().toRect();
        // The child gets its preferred size, raised to its minimum if that is larger, but neither
        // may exceed the content area.
        QSize s = child_->sizeHint().boundedTo(c.size());
        s = s.expandedTo(child_->minimumSizeHint().boundedTo(c.size()));
        int x = c.left() + (c.width() - s.width()) / 2;
        if (params_.type == QVButtonType::link && params_.textAlign == QVTextAlign::left)
            x = c.left();
        else if (params_.type == QVButtonType::link && params_.textAlign == QVTextAlign::right)
            x = c.right() + 1 - s.width();
        child_->setGeometry(x, c.top() + (c.height() - s.height()) / 2, s.width(), s.height());
    }
}

void QVButton::resizeEvent(QResizeEvent* e) {
    QAbstractButton::resizeEvent(e);
    placeContent();
}

void QVButton::enterEvent(QEnterEvent* e) {
    hovered_ = !isInactive();
    update();
    QAbstractButton::enterEvent(e);
}

// Completes the disabling that refreshState() put off while the button had the focus.
void QVButton::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    if (isInactive())
        setEnabled(false);
}

void QVButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void QVButton::paintBackground(QPainter& p) {
    const QRectF r = QRectF(rect());
    const bool inactive = isInactive();
    switch (params_.type) {
    case QVButtonType::primary: {
        // Half the height is the limit in practice, which gives fully round ends: a button 48 high
        // gets a radius of 24.
        const qreal radius = qMin(params_.height, r.height() / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        if (inactive) {
            p.fillPath(path, QColor(kGrey));
        } else {
            QLinearGradient g(r.topLeft(), r.topRight());
            g.setColorAt(0, QColor(kGradientStart));
            g.setColorAt(1, QColor(kGradientEnd));
            p.fillPath(path, g);
        }
        break;
    }
    case QVButtonType::secondary: {
        const qreal radius = qMin(params_.height, r.height() / 2);
        if (inactive) {
            QPainterPath path;
            path.addRoundedRect(r, radius, radius);
            p.fillPath(path, QColor(kGrey));
            break;
        }
        const QVBorder border = params_.border.value_or(QVBorder{QColor(kNavy), 1});
        const qreal half = border.width / 2;
        // A pen is centred on its path, so the path moves in by half the border's width; otherwise
        // the outer half would be clipped at the widget's edge.
        const QRectF inner = r.adjusted(half, half, -half, -half);
        QPainterPath path;
        path.addRoundedRect(inner, radius, radius);
        // The owner's fill colour applies to an active secondary button only; without one the
        // inside stays unpainted.
        if (params_.color)
            p.fillPath(path, *params_.color);
        if (border.width > 0) {
            p.setPen(QPen(border.color, border.width));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        break;
    }
    case QVButtonType::select: {
        // Inset by half the pen's width of 2, so the outline ends at the widget's edge.
        const QRectF inner = r.adjusted(1, 1, -1, -1);
        p.setPen(QPen(QColor(kGrey), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner, 10, 10);
        break;
    }
    case QVButtonType::link:
        break;
    }

    // The toolkit's ordinary hover and press feedback: a thin state layer.
    if (!inactive && params_.type != QVButtonType::link && (hovered_ || isDown())) {
        const QColor layer = qv::stateLayerColor(
            QColor(params_.type == QVButtonType::primary ? kWhite : kNavy), isDown());
        const qreal radius =
            params_.type == QVButtonType::select ? 10 : qMin(params_.height, r.height() / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, layer);
    }
}

// Gives the rectangle for a link's outside ring, a little larger than its child or words. Other
// types return an empty one, as paintFocusRing() draws theirs inside the button.
QRectF QVButton::linkRingLine() const {
    if (params_.type != QVButtonType::link)
        return {};
    const QRectF content = child_ ? QRectF(child_->geometry()) : labelRect();
    return content.adjusted(-4, -3, 4, 3);
}

void QVButton::paintFocusRing(QPainter& p) {
    using qv::focus::Surface;
    const QRectF r = QRectF(rect());
    switch (params_.type) {
    case QVButtonType::primary:
    case QVButtonType::secondary: {
        // Inside the pill, a gap from its edge: white on the gradient, navy on the light fill.
        const qreal radius = qMin(params_.height, r.height() / 2) - 3;
        qv::focus::paintRing(p, this, r.adjusted(3, 3, -3, -3), qMax<qreal>(0, radius),
                             params_.type == QVButtonType::primary ? Surface::dark
                                                                   : Surface::light);
        break;
    }
    case QVButtonType::select:
        // Lies 3 pixels inside the outline's path, whose radius is 10, so a radius of 7 keeps the
        // corners parallel.
        qv::focus::paintRing(p, this, r.adjusted(4, 4, -4, -4), 7);
        break;
    case QVButtonType::link:
        // Drawn around the words, outside the button where they fill it.
        break;
    }
}

// Background and ring go first so that the icon and label are drawn over them. A child is a widget
// of its own and paints itself, so nothing more is drawn for it here.
void QVButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(p);
    paintFocusRing(p);

    if (child_ && params_.type != QVButtonType::select)
        return;

    // While loading, the slot belongs to the spinner widget, and an icon painted here would show
    // beneath it.
    if (params_.icon && !params_.loading && hasIconSlot())
        qv::paintIcon(p, iconRect(), *params_.icon, textColor());

    const QRectF lr = labelRect();
    p.setFont(font_);
    p.setPen(style_.colorOr(QColor(kNavy)));
    // The painter's font is the widget's font resolved under font_: the cut is kept for both.
    if (elidedWidth_ != lr.width() || elidedFont_ != p.font()) {
        elidedWidth_ = lr.width();
        elidedFont_ = p.font();
        elided_ =
            QFontMetricsF(elidedFont_).elidedText(params_.label, Qt::ElideRight, lr.width() + 0.5);
    }
    // The rectangle is one pixel wider than measured, which leaves room for a text that passed the
    // cut with up to 0.5 to spare.
    p.drawText(lr.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               elided_);
}
