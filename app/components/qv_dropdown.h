#pragma once
// The drop-down of the settings: the chosen item in navy text without underline, a menu of at
// most a given height. Keyboard: arrows step through the items (each step is a choice), Space or
// Alt+Down opens the menu. The owner keeps the choice in force and shows it with setCurrent.

#include <functional>

#include <QComboBox>
#include <QStringList>

class QVDropdown : public QComboBox {
    Q_OBJECT
public:
    // onChosen gets the label of every item the user picks, the one shown included.
    explicit QVDropdown(std::function<void(const QString&)> onChosen = {},
                        QWidget* parent = nullptr);

    // Replaces the items only when they differ, so an open menu is not disturbed by a redraw.
    void setItems(const QStringList& labels);
    QStringList items() const;
    // Shows the item with this label (nothing shown when there is none).
    void setCurrent(const QString& label);
    void setOnChosen(std::function<void(const QString&)> onChosen) {
        onChosen_ = std::move(onChosen);
    }
    // The menu is at most this high (logical pixels).
    void setMaxMenuHeight(int px);

    static constexpr int kItemHeight = 30;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<void(const QString&)> onChosen_;
};
