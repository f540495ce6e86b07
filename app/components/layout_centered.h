#pragma once
// The frame of the screens before sign-in: a background over the whole area, the content centred,
// and a footer line whose link offers the language change.

#include <functional>

#include <QWidget>

class QLabel;

struct LayoutCenteredParams {
    QWidget* child = nullptr;      // taken over
    QWidget* background = nullptr; // taken over; stretched over the whole area
    QString footerText;
    bool showFooter = true;
    std::function<void()> onChangeLanguage;
    QString changeLanguageLabel; // the link's words, in the current language
};

class LayoutCentered : public QWidget {
    Q_OBJECT
public:
    explicit LayoutCentered(LayoutCenteredParams params, QWidget* parent = nullptr);

    void setFooterText(const QString& text);
    void setShowFooter(bool show);
    void setChangeLanguageLabel(const QString& label);
    // Puts other content in place of the current one, which is deleted.
    void setChild(QWidget* child);

    QWidget* child() const { return child_; }
    QWidget* background() const { return background_; }
    QWidget* footer() const { return footer_; }
    QLabel* footerTextLabel() const { return text_; }
    QLabel* footerBar() const { return bar_; }
    QLabel* changeLanguageLink() const { return link_; }

    static constexpr int kFooterBottom = 35;

    // The content centred with the footer's room above and below it, so that a scroll area
    // around the frame scrolls rather than cut the content off.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    LayoutCenteredParams params_;
    QWidget* child_;
    QWidget* background_;
    QWidget* footer_;
    QLabel* text_;
    QLabel* bar_;
    QLabel* link_;
};
