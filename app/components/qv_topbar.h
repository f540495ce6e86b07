#pragma once
// The dark band across the top of the main view: the logo, and the user button that opens the user
// menu. The bar only reports the chosen entry; its owner carries it out.

#include <functional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;

enum class QVTopbarItem { myAccount, settings, changeLanguage, reportBug, signOut };

struct QVTopbarParams {
    QString userName;
    std::function<void()> onLogoTap;
    std::function<void(QVTopbarItem)> onItemSelected;
    bool hidden = false;
    // The five entry texts in the order of QVTopbarItem, read at every opening of the menu so that
    // it speaks the language current then.
    std::function<QStringList()> menuLabels;
};

class QVTopbarMenu;

class QVTopbar : public QWidget {
    Q_OBJECT
public:
    explicit QVTopbar(QVTopbarParams params, QWidget* parent = nullptr);

    void setUserName(const QString& name);
    void setBarHidden(bool hidden);
    void setOnItemSelected(std::function<void(QVTopbarItem)> fn) {
        params_.onItemSelected = std::move(fn);
    }
    void setMenuLabels(std::function<QStringList()> labels) {
        params_.menuLabels = std::move(labels);
    }
    QString userName() const { return params_.userName; }
    bool isBarHidden() const { return params_.hidden; }

    // What a press of the user button does.
    void openMenu();
    QVTopbarMenu* menu() const { return menu_; }
    // Where the menu's top-right corner goes, in the window's coordinates.
    QPoint menuAnchor() const;

    QAbstractButton* userButton() const { return userButton_; }
    QLabel* logo() const { return logo_; }

    // The height an owner may reserve when it lays the bar out as a page header.
    static constexpr int kPreferredHeight = 56;
    // The window's top system inset: none on a desktop window.
    static constexpr int kTopInset = 0;

    QSize sizeHint() const override;

    // The letter in the avatar: the first character of the name in upper case, or "U".
    static QString avatarLetter(const QString& userName);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHidden();

    QVTopbarParams params_;
    QWidget* content_;
    QLabel* logo_;
    QAbstractButton* userButton_;
    QPointer<QVTopbarMenu> menu_;
};

// The user menu: an overlay of the window that closes on a tap outside, on Escape, and on Tab past
// its last entry (Shift+Tab before its first). Up and Down go through the entries.
class QVTopbarMenu : public QWidget {
    Q_OBJECT
public:
    QVTopbarMenu(QWidget* window, const QString& userName, const QStringList& labels,
                 std::function<void(QVTopbarItem)> onChosen);

    // Places the panel with its top-right corner at the anchor, kept inside the window.
    void placeAt(QPoint anchor);
    QWidget* panel() const { return panel_; }
    QWidget* entry(QVTopbarItem item) const;
    QList<QWidget*> entries() const { return entries_; }
    void choose(QVTopbarItem item);
    void dismiss();
    // Where the focus goes when a key closes the menu (the button that opened it).
    void setFocusReturn(QWidget* w) { focusReturn_ = w; }
    // Closes the menu of the window that holds `w`, if one is open (the link was lost).
    static void dismissIn(QWidget* w);

    static constexpr int kShadow = 8;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool focusNextPrevChild(bool next) override;

private:
    void closeByKeyboard();

    QWidget* panel_;
    QList<QWidget*> entries_;
    std::function<void(QVTopbarItem)> onChosen_;
    QPointer<QWidget> focusReturn_;
};
