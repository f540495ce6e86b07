#pragma once
// The frame of every dialog (QVModal) and the one overlay of the main window that shows dialogs
// over a barrier (QVModalHost). A dialog closes on a click outside it or Escape unless it is made
// non-dismissable, returns nothing, and reaches its opener through callbacks; nothing here runs
// a nested event loop.

#include <functional>

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVModalHost;

class QVModal : public QWidget {
    Q_OBJECT
public:
    // The modal takes ownership of the child. An empty title draws no title row.
    QVModal(const QString& title, QWidget* child, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QWidget* child() const { return child_; }
    QLabel* titleLabel() const { return title_; }
    // Closes this dialog in its host (nothing when it is not shown in one).
    void closeModal();

    // A dialog that only its own actions close: no click outside, no Escape.
    void setDismissable(bool dismissable) { dismissable_ = dismissable; }
    bool isDismissable() const { return dismissable_; }
    // A dialog that covers the whole window, square-cornered.
    void setFillsWindow(bool fills);
    bool fillsWindow() const { return fillsWindow_; }
    // The alert form's row of actions under the content, to the right; the modal takes them.
    void setActions(const QList<QWidget*>& actions);
    QWidget* actionRow() const { return actions_; }

    QSize sizeHint() const override;

    static constexpr int kTitlePadding = 16;
    static constexpr int kActionSpacing = 8;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* title_;
    QWidget* titleBox_ = nullptr;
    QPointer<QWidget> child_;
    QWidget* actions_ = nullptr;
    bool dismissable_ = true;
    bool fillsWindow_ = false;
};

class QVModalHost : public QWidget {
    Q_OBJECT
public:
    // Covers `window` (and follows its size); the window owns the host.
    explicit QVModalHost(QWidget* window);

    // The host of the window that holds `w`, or nullptr.
    static QVModalHost* of(QWidget* w);

    // Shows the dialog over the ones already open. onClosed runs once, after it has closed for
    // any reason (tap outside, Escape, closeModal, closeAll).
    QVModal* open(QVModal* modal, std::function<void()> onClosed = {});
    void close(QVModal* modal);
    void closeTop();
    void closeAll();
    int count() const { return int(layers_.size()); }
    QVModal* top() const;
    // Where a dialog is placed in the host for its wanted size.
    QRect placement(const QVModal* modal) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Layer;
    friend class Layer;
    void relayout();
    void removeLayer(Layer* layer);

    QList<Layer*> layers_;
};
