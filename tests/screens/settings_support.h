#pragma once
// The settings screens in a test: the dialog over a plain window, launch at log-in in the
// test's own XDG folder, and choosing in a drop-down as a user does, through its menu.

#include <QAbstractItemView>
#include <QComboBox>

#include "app/desktop/run_on_boot.h"
#include "app/screens/settings/settings_dialog.h"
#include "tests/support/screen_fixture.h"

namespace qvtest {

class SettingsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.file(QStringLiteral("config")).toUtf8());
        RunOnBoot::init(QStringLiteral("Quorvane ZEBN"), QStringLiteral("/opt/qv/quorvane-zebn"));
    }
    void TearDown() override {
        ScreenTest::TearDown();
        savedConfigHome_.isNull() ? qunsetenv("XDG_CONFIG_HOME")
                                  : qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    }

    // Links, shows a plain window, opens the dialog and lets its load run.
    void openSettings() {
        link();
        show(new QWidget);
        reopenSettings();
    }
    void reopenSettings() {
        QVModalHost::of(window())->closeAll();
        settle();
        showSettingsDialog(window());
        settle();
        advance(SettingsDialog::kLoadDelay);
    }
    SettingsDialog* content() { return find<SettingsDialog>(QStringLiteral("settingsContent")); }

    // Opens the drop-down's menu and clicks the item.
    void choose(const QString& box, const QString& label) {
        auto* combo = find<QComboBox>(box);
        const int index = combo->findText(label);
        ASSERT_GE(index, 0) << label;
        combo->showPopup();
        settle();
        QAbstractItemView* view = combo->view();
        const QModelIndex item = combo->model()->index(index, 0);
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        settle();
    }
    // A click on the barrier beside the dialog.
    void clickOutside(const QString& dialog) {
        QWidget* barrier = find(dialog)->parentWidget();
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        settle();
    }
    // Moves the keyboard focus away from the field, as a tap elsewhere does.
    void leaveField() {
        find(QStringLiteral("portBox"))->setFocus(Qt::MouseFocusReason);
        settle();
    }

    QByteArray savedConfigHome_;
};

} // namespace qvtest
