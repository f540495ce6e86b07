#pragma once
// A row of tabs on a dark bar: each an icon and a label, the selected one underlined and at full
// strength, the others at half strength. Tells its owner which tab was chosen, by a click or, once
// reached with Tab, by the Left and Right arrows.

#include <functional>

#include <QList>
#include <QWidget>

struct QVTab {
    char16_t icon = 0;
    QString label;
};

class QVTabBar : public QWidget {
    Q_OBJECT
public:
    QVTabBar(QList<QVTab> tabs, std::function<void(int)> onSelected, QWidget* parent = nullptr);

    // The owner's refresh (a language change): the labels in the tabs' order.
    void setLabels(const QStringList& labels);
    void setCurrentIndex(int index); // does not tell the owner
    int currentIndex() const { return current_; }
    int count() const { return int(tabs_.size()); }
    QString label(int index) const { return tabs_.value(index).label; }
    // Where tab `index` is drawn (tests click there).
    QRect tabRect(int index) const;
    // What a tap on tab `index` does: a new tab is shown and the owner told.
    void choose(int index);

    QSize sizeHint() const override;

    static constexpr int kHeight = 35;
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 4;
    static constexpr int kFontPx = 12;
    static constexpr qreal kUnselectedOpacity = 0.51;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int tabAt(const QPoint& p) const;
    void select(int index);

    QList<QVTab> tabs_;
    std::function<void(int)> onSelected_;
    int current_ = 0;
    int pressed_ = -1;
    QColor color_ = Qt::white;
};
