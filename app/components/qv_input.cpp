/*
 * Wraps a QLineEdit, or a QTextEdit for the multiRoute kind, in a painted outline with a floating
 * label and keeps it in step with a text controller. Edits go from the editor through
 * onEditorChanged to the controller; changes of the controller come back through
 * syncFromController. The flag syncing_ is set while code writes into the editor, so that the
 * editor's own signals are not taken for edits. Painting and child layout both start from
 * borderRect, so a change there moves the outline, label, icon and editor together.
 */
#include "app/components/qv_input.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <QValidator>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/widget_util.h"
#include "i18n/translations.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {

constexpr int kPadding = 8;
// Added to kPadding: the text starts 18 pixels inside the border, before any prefix icon.
constexpr int kTextIndent = 10;
constexpr int kLineHeight = 24;
constexpr int kEyeArea = 40;
constexpr int kPrefixIconSize = 22;
// Room set aside for the 22 pixel icon and the gaps around it.
constexpr int kPrefixArea = 32;

// Applies the owner's filters to every edit, typed or pasted; the result is always accepted, so
// a paste with a few foreign characters keeps the rest instead of being refused whole.
class FormatterValidator : public QValidator {
public:
    FormatterValidator(std::function<QString(const QString&)> apply, QObject* parent)
        : QValidator(parent), apply_(std::move(apply)) {}
    State validate(QString& input, int& pos) const override {
        // The cursor goes after what the filter keeps of the text before it. With digits only,
        // "1a2b" and the cursor at 2, the part before is "1a", which becomes "1": the text is "12"
        // and the cursor 1.
        const QString before = input.left(pos);
        input = apply_(input);
        pos = qMin(int(apply_(before).size()), int(input.size()));
        // QLineEdit holds returnPressed back while its validator does not accept the text, so this
        // answer also keeps onSubmitted working.
        return Acceptable;
    }

private:
    std::function<QString(const QString&)> apply_;
};

} // namespace

namespace QVInputFormatters {

QVInputFormatter digitsOnly() {
    return allow(QStringLiteral("0123456789"));
}

QVInputFormatter allow(const QString& characters) {
    return [characters](const QString& text) {
        QString out;
        out.reserve(text.size());
        for (QChar c : text)
            if (characters.contains(c))
                out.append(c);
        return out;
    };
}

} // namespace QVInputFormatters

namespace {

// The label names the field and its editor, which has the focus, for assistive tools.
void nameForAssistiveTools(QWidget* field, QWidget* editor, const QString& label) {
    field->setAccessibleName(label);
    editor->setAccessibleName(label);
}

} // namespace

QVInput::QVInput(QVInputParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("QVInput"));
    // A controller passed in stays the caller's and has to outlive the field; one made here is a
    // child of the field and goes with it.
    controller_ = params_.controller ? params_.controller : new QVTextController(this);
    hidden_ = params_.type == QVInputType::password && !params_.textShown;
    // The editor has to exist before the first sync, which copies the text the controller already
    // holds into it.
    build();
    connect(controller_, &QVTextController::changed, this, &QVInput::syncFromController);
    syncFromController();
}

QString QVInput::applyFormatters(const QString& text) const {
    QString out = text;
    // Filters run in list order, each on the result of the one before; empty ones are skipped.
    for (const auto& f : params_.inputFormatters)
        if (f)
            out = f(out);
    return out;
}

void QVInput::build() {
    const TextStyle style = bodyLarge().merged(params_.textStyle.value_or(TextStyle{}));
    QColor textColor = style.colorOr(QColor(kNavy));
    QPalette pal;
    pal.setColor(QPalette::Text, textColor);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);

    if (params_.type == QVInputType::multiRoute) {
        multi_ = new QTextEdit(this);
        multi_->setObjectName(QStringLiteral("QVInput.edit"));
        multi_->setAcceptRichText(false);
        multi_->setFrameShape(QFrame::NoFrame);
        // No scroll bars: the field asks for more height as the text grows (see contentHeight).
        multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setLineWrapMode(QTextEdit::WidgetWidth);
        // contentHeight and layoutChildren add the padding themselves, so the document must bring
        // none.
        multi_->document()->setDocumentMargin(0);
        multi_->setFont(style.font());
        multi_->setPalette(pal);
        multi_->viewport()->setAutoFillBackground(false);
        multi_->setInputMethodHints(Qt::ImhMultiLine);
        // Tab moves on to the next control, as in every other field.
        multi_->setTabChangesFocus(true);
        multi_->installEventFilter(this);
        connect(multi_, &QTextEdit::textChanged, this, &QVInput::onEditorChanged);
        connect(multi_, &QTextEdit::cursorPositionChanged, this, [this] {
            // Cursor moves caused by writing text from code are not reported; the code that sets
            // syncing_ deals with the position itself.
            if (!syncing_)
                controller_->setCursorPosition(multi_->textCursor().position());
        });
        if (params_.suffix) {
            suffix_ = params_.suffix;
            // setParent hides a widget, so the suffix has to be shown again.
            suffix_->setParent(this);
            suffix_->show();
        }
    } else {
        line_ = new QLineEdit(this);
        line_->setObjectName(QStringLiteral("QVInput.edit"));
        line_->setFrame(false);
        line_->setFont(style.font());
        line_->setPalette(pal);
        line_->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; "
                           "lineedit-password-character: 8226; }"));
        line_->installEventFilter(this);
        if (!params_.inputFormatters.isEmpty())
            line_->setValidator(new FormatterValidator(
                [this](const QString& t) { return applyFormatters(t); }, line_));
        switch (params_.type) {
        case QVInputType::number:
            line_->setInputMethodHints(Qt::ImhDigitsOnly);
            break;
        case QVInputType::ipAddr:
            line_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            break;
        case QVInputType::password:
            line_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                       Qt::ImhNoPredictiveText);
            break;
        default:
            break;
        }
        // Not only typed edits: text set in code or by assistive tools moves the label too.
        connect(line_, &QLineEdit::textChanged, this, &QVInput::onEditorChanged);
        connect(line_, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
            if (!syncing_)
                controller_->setCursorPosition(now);
        });
        // Only the single-line kinds submit: in the QTextEdit, Return starts a new line.
        connect(line_, &QLineEdit::returnPressed, this, [this] {
            if (params_.onSubmitted)
                qv::guard(QStringLiteral("QVInput.onSubmitted"), params_.onSubmitted);
        });
        if (params_.type == QVInputType::password) {
            eye_ = new QVIconButton(
                MaterialIcon::visibilityOff, 24, QColor(kToolkitGrey), [this] { toggleHidden(); },
                this, kEyeArea);
            eye_->setObjectName(QStringLiteral("QVInput.eye"));
            // A toggle, pressed while the password is shown, so that a screen reader says its
            // change; named by what a tap does now, whatever the eye shows.
            eye_->setCheckable(true);
            qv::a11y::Traits& eye = qv::a11y::traits(eye_);
            eye.name = [this] {
                return hidden_ ? t().accessibility.show_password()
                               : t().accessibility.hide_password();
            };
            eye.state = [this](QAccessible::State& s) { s.pressed = !hidden_; };
        }
        applyTextHiding();
    }
    // Giving the field the focus puts the keyboard in the editor.
    setFocusProxy(editor());
    nameForAssistiveTools(this, editor(), params_.label);

    // The height is fixed to the size hint, so whatever changes the content height must call
    // updateGeometry().
    QSizePolicy policy(qv::isFill(params_.width) ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                       QSizePolicy::Fixed);
    setSizePolicy(policy);
    if (!qv::isFill(params_.width))
        setFixedWidth(qRound(params_.width));
    setFieldDisabled(params_.disabled);
}

QWidget* QVInput::editor() const {
    // build() makes exactly one of the two editors, and it stays for the life of the field.
    return multi_ ? static_cast<QWidget*>(multi_) : static_cast<QWidget*>(line_);
}

void QVInput::setLabel(const QString& label) {
    if (params_.label == label)
        return;
    params_.label = label;
    nameForAssistiveTools(this, editor(), label);
    update();
}

void QVInput::setFieldDisabled(bool disabled) {
    // The field widget itself stays enabled; painting reads this flag, not isEnabled().
    params_.disabled = disabled;
    editor()->setEnabled(!disabled);
    if (eye_)
        eye_->setEnabled(!disabled);
    update();
}

void QVInput::applyTextHiding() {
    if (!line_)
        return;
    line_->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
    if (eye_) {
        // A tap has already flipped the checked flag when clicked arrives, so this agrees with it;
        // the call from build() sets the starting state.
        eye_->setChecked(!hidden_);
        // Normally the crossed eye means the text is hidden; with eyeShowsNextState it means the
        // text is shown and a tap will hide it.
        const bool crossed = params_.eyeShowsNextState ? !hidden_ : hidden_;
        eye_->setGlyph(crossed ? MaterialIcon::visibilityOff : MaterialIcon::visibility);
        eye_->setColor(eyeColor());
        // The name is worked out from hidden_ on request, so a change of it has to be announced.
        qv::a11y::raiseEvent(eye_, QAccessible::NameChanged);
    }
}

QColor QVInput::eyeColor() const {
    return hidden_ ? QColor(kToolkitGrey) : QColor(kGradientEnd);
}

void QVInput::toggleHidden() {
    // Flipped before the callback runs, which therefore gets the new state. The starting state is
    // not reported.
    hidden_ = !hidden_;
    applyTextHiding();
    if (params_.onTextShownChanged)
        qv::guard(QStringLiteral("QVInput.onTextShownChanged"),
                  [this] { params_.onTextShownChanged(!hidden_); });
}

int QVInput::prefixWidth() const {
    // 0 for the multi-line kind even when an icon is set; paintEvent draws the icon only when this
    // is above 0.
    return params_.prefixIcon && line_ ? kPrefixArea : 0;
}

void QVInput::syncFromController() {
    if (syncing_ || !controller_)
        return;
    syncing_ = true;
    const QString t = controller_->text();
    if (line_) {
        // setText drops the undo history and moves the cursor, so equal text is left alone. This
        // matters while typing, when the controller's changed signal leads back here with the text
        // the editor already has.
        if (line_->text() != t)
            line_->setText(t);
        if (line_->cursorPosition() != controller_->cursorPosition())
            line_->setCursorPosition(controller_->cursorPosition());
    } else if (multi_) {
        if (multi_->toPlainText() != t)
            multi_->setPlainText(t);
        QTextCursor c = multi_->textCursor();
        if (c.position() != controller_->cursorPosition()) {
            // The controller's position may lie past the end of the text, where QTextCursor
            // refuses to go.
            c.setPosition(qMin(controller_->cursorPosition(), int(t.size())));
            multi_->setTextCursor(c);
        }
        updateGeometry();
    }
    syncing_ = false;
    update();
}

void QVInput::onEditorChanged() {
    if (syncing_)
        return;
    if (line_) {
        // The validator has already filtered this text, unlike in the branch below.
        controller_->setText(line_->text(), line_->cursorPosition());
    } else if (multi_) {
        const QString raw = multi_->toPlainText();
        const QString filtered = applyFormatters(raw);
        int pos = multi_->textCursor().position();
        if (filtered != raw) {
            // With digits only, "12x3" and the cursor at 3, the part before is "12x", which keeps
            // 2 characters: the text becomes "123" with the cursor at 2.
            const int kept = int(applyFormatters(raw.left(pos)).size());
            // Replacing the text emits textChanged and moves the cursor; unmuted, that would come
            // back into this method halfway through.
            syncing_ = true;
            multi_->setPlainText(filtered);
            QTextCursor c = multi_->textCursor();
            c.setPosition(qMin(kept, int(filtered.size())));
            multi_->setTextCursor(c);
            syncing_ = false;
            pos = kept;
        }
        // The cursor goes along with the text, since its moves were muted during the replacement.
        controller_->setText(filtered, pos);
        updateGeometry();
    }
    update();
}

bool QVInput::isLabelFloating() const {
    return !controller_->text().isEmpty() || (editor() && editor()->hasFocus());
}

QFont QVInput::labelFont() const {
    const bool plainKind =
        params_.type == QVInputType::text || params_.type == QVInputType::password;
    const bool floating = isLabelFloating();
    QFont f;
    if (plainKind) {
        f = qv::theme::manrope(16, 400);
        // A floating label is drawn at three quarters of its resting size.
        if (floating)
            f.setPixelSize(12);
    } else {
        f = qv::theme::manrope(13, 600);
        // 13 * 0.75 is 9.75, which rounds to 10 pixels.
        if (floating)
            f.setPixelSize(qRound(13 * 0.75));
    }
    return f;
}

QColor QVInput::labelColor() const {
    const bool plainKind =
        params_.type == QVInputType::text || params_.type == QVInputType::password;
    // Only the text and password kinds grey their label; in the others it stays navy, though the
    // border turns grey.
    if (plainKind && params_.disabled)
        return QColor(kToolkitGrey);
    return QColor(kNavy);
}

QAbstractButton* QVInput::eyeButton() const {
    return eye_;
}

qreal QVInput::borderTop() const {
    if (borderTop_ < 0)
        borderTop_ = std::ceil(QFontMetricsF(qv::theme::manrope(12)).height() / 2);
    return borderTop_;
}

QRectF QVInput::borderRect() const {
    const qreal top = borderTop();
    // The half pixel puts the middle of the 1 pixel pen on a pixel's centre, which keeps straight
    // edges sharp under antialiasing.
    return QRectF(rect()).adjusted(0.5, top + 0.5, -0.5, -0.5);
}

QRectF QVInput::labelRect() const {
    const QFontMetricsF fm(labelFont());
    const QRectF b = borderRect();
    const qreal w = fm.horizontalAdvance(shownLabel());
    const qreal h = fm.height();
    // Floating, the label is centred on the top border line, in the room that borderTop leaves
    // above it.
    if (isLabelFloating())
        return QRectF(b.left() + kPadding - 4, b.top() - h / 2, w, h);
    // At rest the label lies on the editor's first line: at the top in the multi-line kind, half
    // way down in the others.
    const qreal lineTop = multi_ ? b.top() + kPadding : b.center().y() - kLineHeight / 2.0;
    // Moved left by its two leading blanks, so that its first letter stands where typed text will
    // start.
    return QRectF(b.left() + kPadding + kTextIndent + prefixWidth() -
                      fm.horizontalAdvance(QStringLiteral("  ")),
                  lineTop + (kLineHeight - h) / 2, w, h);
}

int QVInput::contentHeight() const {
    const int top = int(borderTop());
    if (multi_) {
        const int doc = qCeil(multi_->document()->size().height());
        // A document 60 high asks for 76 below the border's top; a short one still gets a full
        // line, 40.
        return top + 2 * kPadding + qMax(kLineHeight, doc);
    }
    const int inner = eye_ ? kEyeArea : kLineHeight;
    // A plain field comes to 40, from 24 + 16; with the eye it is 48, from 40 + 8.
    return top + qMax(kLineHeight + 2 * kPadding, inner + 8);
}

QSize QVInput::sizeHint() const {
    const int w = qv::isFill(params_.width) ? 200 : qRound(params_.width);
    // A height given by the owner wins over the content, also when the text grows.
    const int h = params_.height ? qRound(*params_.height) : contentHeight();
    return QSize(w, h);
}

QSize QVInput::minimumSizeHint() const {
    return QSize(qv::isFill(params_.width) ? 60 : qRound(params_.width), sizeHint().height());
}

void QVInput::layoutChildren() {
    const QRectF b = borderRect();
    // The right end of the text, moved in by the eye or the suffix. In a password field 300 wide
    // the border ends at 299, the eye starts at 255, the text runs from 18 to 251 and the editor
    // is 233 wide.
    int right = int(b.right()) - kPadding;
    if (eye_) {
        eye_->move(int(b.right()) - 4 - kEyeArea, int(b.center().y() - kEyeArea / 2.0));
        right = eye_->x() - 4;
    }
    if (suffix_) {
        const QSize s = suffix_->sizeHint();
        suffix_->setGeometry(int(b.right()) - 4 - s.width(), int(b.center().y() - s.height() / 2.0),
                             s.width(), s.height());
        right = suffix_->x() - 4;
    }
    const int left = int(b.left()) + kPadding + kTextIndent + prefixWidth();
    if (line_) {
        // At least 10 wide, so that a very narrow field does not give the editor a negative width.
        line_->setGeometry(left, int(b.center().y() - kLineHeight / 2.0), qMax(10, right - left),
                           kLineHeight);
    } else if (multi_) {
        const int top = int(b.top()) + kPadding;
        multi_->setGeometry(left, top, qMax(10, right - left),
                            qMax(kLineHeight, int(b.bottom()) - kPadding - top));
    }
}

void QVInput::resizeEvent(QResizeEvent*) {
    layoutChildren();
    if (multi_) {
        // Wrapping depends on the width, and the height on the wrapping.
        updateGeometry();
    }
}

bool QVInput::eventFilter(QObject* watched, QEvent* event) {
    // The focus events go to the editor, yet the label this widget paints depends on them. They
    // are only watched, and still reach the editor.
    if (watched == editor() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void QVInput::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF b = borderRect();
    const QRectF label = labelRect();
    const bool floating = isLabelFloating();

    p.save();
    // The border is left out where the label crosses it. An empty label is passed over because
    // shownLabel() still has three blanks, which would leave a gap in the line.
    if (floating && !params_.label.isEmpty()) {
        QRegion clip(rect());
        clip -= QRegion(label.toAlignedRect());
        p.setClipRegion(clip);
    }
    p.setPen(QPen(QColor(params_.disabled ? kToolkitGrey : kNavy), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(b, 5, 5);
    // Ends the clip before the label is drawn, which would otherwise be cut away with the border.
    p.restore();

    if (prefixWidth() > 0) {
        // The icon covers 12 to 34 from the border's left; the text starts at 50.
        const QRectF icon(b.left() + kPadding + 4, b.center().y() - kPrefixIconSize / 2.0,
                          kPrefixIconSize, kPrefixIconSize);
        qv::paintIcon(p, icon, params_.prefixIcon, QColor(params_.disabled ? kToolkitGrey : kGrey));
    }
    if (!params_.label.isEmpty()) {
        p.setFont(labelFont());
        p.setPen(labelColor());
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownLabel());
    }
}
