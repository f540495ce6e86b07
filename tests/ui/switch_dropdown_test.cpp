// The settings' switch and drop-down: they show the owner's value and are usable by keyboard.
#include <QAbstractItemView>
#include <QTest>

#include "app/components/qv_dropdown.h"
#include "app/components/qv_switch.h"
#include "tests/ui/ui_support.h"

namespace {

class SwitchAndDropdown : public qvtest::UiTest {};

TEST_F(SwitchAndDropdown, SwitchAsksItsOwnerAndShowsTheOwnersValue) {
    QList<bool> asked;
    bool accept = true;
    QVSwitch* sw = nullptr;
    sw = new QVSwitch(false, [&](bool v) {
        asked << v;
        if (accept)
            sw->setValue(v);
    });
    auto w = qvtest::hostWindow(sw);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    EXPECT_EQ(asked, (QList<bool>{true}));
    EXPECT_TRUE(sw->value());

    accept = false; // a refused change leaves the value in force on screen
    sw->setFocus();
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_EQ(asked, (QList<bool>{true, false}));
    EXPECT_TRUE(sw->value());

    sw->setSwitchEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(SwitchAndDropdown, DropdownChoosesByKeyboardAndKeepsItsItems) {
    QStringList chosen;
    auto* box = new QVDropdown([&](const QString& label) { chosen << label; });
    box->setItems({"Auto", "3001", "443"});
    box->setCurrent("3001");
    box->setMaxMenuHeight(150);
    auto w = qvtest::hostWindow(box);
    EXPECT_EQ(box->maxVisibleItems(), 150 / QVDropdown::kItemHeight);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(chosen, (QStringList{"443", "3001", "Auto"}));

    // The owner's redraw with the same items keeps what is shown; setCurrent tells no one.
    box->setItems({"Auto", "3001", "443"});
    box->setCurrent("443");
    EXPECT_EQ(box->currentText(), "443");
    box->setItems({"Off", "443", "1h"});
    EXPECT_EQ(box->currentText(), "443");
    EXPECT_EQ(box->items(), (QStringList{"Off", "443", "1h"}));
    EXPECT_EQ(chosen.size(), 3);
}

} // namespace
