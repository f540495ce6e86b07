#pragma once
// A row of tabs on a dark bar: each an icon and a label, the selected one underlined and at full
// strength, the others at half strength, the bar's width shared out evenly. Qt's tab bar does the
// rest (a click, the Left and Right arrows once reached with Tab, the bus's page tabs); the owner
// hears of each tab the user chooses.

#include <functional>

#include <QList>
#include <QTabBar>

struct QVTab {
    char16_t icon = 0;
    QString label;
};

class QVTabBar : public QTabBar {
    Q_OBJECT
public:
    QVTabBar(QList<QVTab> tabs, std::function<void(int)> onSelected, QWidget* parent = nullptr);

    // The owner's refresh (a language change): the labels in the tabs' order.
    void setLabels(const QStringList& labels);
    // Shows the tab without telling the owner.
    void setCurrentIndex(int index);
    QString label(int index) const { return tabText(index); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 35;
    static constexpr int kIconSize = 16;
    static constexpr int kGap = 4;
    static constexpr int kFontPx = 12;
    static constexpr qreal kUnselectedOpacity = 0.51;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent*) override;
    // The wheel scrolls what the bar sits in; it does not turn the tabs.
    void wheelEvent(QWheelEvent* e) override;

private:
    QList<char16_t> icons_;
    std::function<void(int)> onSelected_;
    int shown_ = 0;
    bool quiet_ = false;
};
