#include "app/components/focus_ring.h"

#include <utility>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include "app/components/theme.h"

namespace qv::focus {

namespace {

// Shows a change of a widget's keyboard focus: a helper object of the widget.
class Follower : public QObject {
public:
    using QObject::QObject;
    virtual void now() = 0;
};

// Repaints the widget that draws a ring for another one's focus.
class Repaint : public Follower {
public:
    Repaint(QWidget* watched, QWidget* painted) : Follower(watched), painted_(painted) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            now();
        return false;
    }

    void now() override {
        if (painted_)
            painted_->update();
    }

private:
    QPointer<QWidget> painted_;
};

// The ring of a control without room for it, drawn by a frame over the control and its
// surroundings: a child of the nearest ancestor that holds the whole ring, above its other
// children. A scrolled area's view is as far as it goes.
class Outside : public Follower {
public:
    Outside(QWidget* widget, std::function<QRectF()> line, qreal radius, Surface surface)
        : Follower(widget), widget_(widget), line_(std::move(line)), radius_(radius),
          surface_(surface) {
        widget->installEventFilter(this);
    }
    ~Outside() override { delete frame_; }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            now();
            break;
        default:
            break;
        }
        return false;
    }

    void now() override {
        if (!fromKeyboard(widget_) || !widget_->isVisible() || line_().isEmpty()) {
            if (frame_)
                frame_->hide();
            return;
        }
        QWidget* host = hostOf();
        if (!frame_)
            frame_ = new Frame(this);
        if (frame_->parentWidget() != host)
            frame_->setParent(host);
        const QRectF line = lineIn(host);
        const qreal w = kRingWidth;
        frame_->line = line;
        frame_->setGeometry(line.adjusted(-w, -w, w, w).toAlignedRect() & host->rect());
        frame_->raise();
        frame_->show();
        frame_->update();
    }

private:
    class Frame : public QWidget {
    public:
        explicit Frame(Outside* owner) : owner_(owner) {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_NoSystemBackground);
            setFocusPolicy(Qt::NoFocus);
        }
        QRectF line; // in the host's coordinates

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            paintRing(p, owner_->widget_, line.translated(-QPointF(pos())), owner_->radius_,
                      owner_->surface_);
        }

    private:
        Outside* owner_;
    };

    QRectF lineIn(QWidget* host) const {
        return line_().translated(QPointF(widget_->mapTo(host, QPoint(0, 0))));
    }

    QWidget* hostOf() {
        QWidget* host = widget_->parentWidget();
        while (host && !host->isWindow()) {
            const QRectF need =
                lineIn(host).adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth);
            const bool view = qobject_cast<QAbstractScrollArea*>(host->parentWidget());
            if (QRectF(host->rect()).contains(need) || view || !host->parentWidget())
                break;
            // Follows the ancestors' moves as well as the control's own.
            host->installEventFilter(this);
            host = host->parentWidget();
        }
        return host;
    }

    QWidget* widget_;
    std::function<QRectF()> line_;
    qreal radius_;
    Surface surface_;
    QPointer<Frame> frame_;
};

// Watches every event of the application for where the focus comes from. A focus given by code
// (a dialog that opens, a popup that closes, the window that comes back) counts as the keyboard's
// when a key was the last input.
class Origin : public QObject {
public:
    static Origin& instance() {
        static auto* origin = [] {
            auto* o = new Origin(qApp);
            qApp->installEventFilter(o);
            return o;
        }();
        return *origin;
    }

    bool keyboard() const { return keyboard_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            lastInputKeys_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            // A click on the focused control takes its ring away: the mouse is in use now.
            lastInputKeys_ = false;
            if (std::exchange(keyboard_, false))
                repaintFocused();
            break;
        case QEvent::FocusIn: {
            // The windows of the widgets get their own, which say nothing of a widget's focus.
            if (!watched->isWidgetType())
                break;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // The window coming back gives the focus back as it was.
            const bool back = reason == Qt::ActiveWindowFocusReason && watched == last_;
            if (!back)
                keyboard_ = byKeyboard(reason);
            last_ = qobject_cast<QWidget*>(watched);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    bool byKeyboard(Qt::FocusReason reason) const {
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::MenuBarFocusReason:
            return true;
        case Qt::MouseFocusReason:
            return false;
        default:
            return lastInputKeys_;
        }
    }

    static void repaintFocused() {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return;
        focused->update();
        for (QObject* child : focused->children())
            if (auto* follower = dynamic_cast<Follower*>(child))
                follower->now();
    }

    QPointer<QWidget> last_;
    // Before any input, the first focus of a window shows no ring.
    bool keyboard_ = false;
    bool lastInputKeys_ = false;
};

} // namespace

QColor ringColor(Surface surface) {
    return QColor(surface == Surface::dark ? theme::kFocusRingOnDark : theme::kFocusRing);
}

bool fromKeyboard(const QWidget* widget) {
    return widget && widget->hasFocus() && Origin::instance().keyboard();
}

void follow(QWidget* widget, QWidget* painted) {
    Origin::instance();
    if (painted && painted != widget)
        widget->installEventFilter(new Repaint(widget, painted));
}

void paintRing(QPainter& p, const QWidget* widget, const QPainterPath& line, Surface surface) {
    if (!fromKeyboard(widget))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(1);
    p.setPen(QPen(ringColor(surface), kRingWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.restore();
}

void paintRing(QPainter& p, const QWidget* widget, const QRectF& line, qreal radius,
               Surface surface) {
    QPainterPath path;
    path.addRoundedRect(line, radius, radius);
    paintRing(p, widget, path, surface);
}

void ringOutside(QWidget* widget, std::function<QRectF()> line, qreal radius, Surface surface) {
    Origin::instance();
    new Outside(widget, std::move(line), radius, surface);
}

} // namespace qv::focus
