#pragma once
// The screen test fixture: the real state holders against the in-process simulated service on the
// virtual clock, and one screen (or the whole main window) shown in a top-level window with the
// notice bar and the dialog host. Controls are found by objectName only.
//
// Use (tests/screens/*.cpp):
//
//     class SignIn : public qvtest::ScreenTest {};
//
//     TEST_F(SignIn, WrongPasswordKeepsTheFields) {
//         scenario("no-token");                    // the simulated service's state, before boot
//         boot();                                  // the real boot, to its end
//         show(new AuthCard(get<AuthProvider>(), get<AppRouterProvider>()));
//         type("emailField", " demo@quorvane.example ");
//         type("passwordField", "wrong");
//         click("signInButton");                   // and the loop is drained
//         ASSERT_TRUE(waitUntil([&] { return count("do_platform_user_signin") == 1; }));
//         EXPECT_EQ(textOf("passwordField"), "wrong");
//         EXPECT_EQ(lastNotice(), "");
//     }
//
//     TEST_F(Shell, SignsInToTheAccessPage) {
//         scenario("signed-in");
//         showMainWindow();                        // the program's own window; it boots itself
//         ASSERT_TRUE(waitUntil([&] { return has("pellatineAccessPage"); }));
//     }
//
// What it offers:
// - the service: `engine` (script it: failWith, hold, release, push events), `scenario(name)`,
//   `requests()`, `count(procedure)`, `sent(procedure)` (the data of each call);
// - the holders: `get<Holder>()`; `boot()`, `link()` (no boot);
// - showing: `show(widget, size)` (600 x 720 by default), `showMainWindow()`, `window()`;
// - controls: `find<T>(name)` (fails the test when there is none), `has(name)` (shown now),
//   `click(name)`, `type(name, text)`, `replaceText(name, text)`, `pressEnter(name)`,
//   `pressEscape()`, `textOf(name)`, `visibleTexts()`;
// - time: `waitUntil(condition, limit)` (bounded in real time; moves no virtual time),
//   `advance(duration)` (moves the virtual clock, firing what falls due), `settle()` (the
//   service's replies and the work queues' jobs, and what they set off), `waitForWork()`;
// - what came out: `lastNotice()` (the notice bar's text while shown), `notices()` (every notice
//   since SetUp), `links()` (every address handed to the desktop), `setLinksOpen(false)` (as if
//   no application took them), `pickedFile` / `pickerOpened` (the rule import's file picker of a
//   shown screen), `dialogsAsked` (the user menu's dialogs asked for by a shown screen).
// The ports the program installs (app/utils/shell_ports.h) are put back after every test; no link
// reaches the desktop.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/components/qv_button.h"
#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/window_alerts.h"
#include "app/main_app.h"
#include "app/main_app_on_desktop.h"
#include "app/utils/shell_ports.h"
#include "i18n/locale_settings.h"
#include "runtime/work_queue.h"
#include "tests/support/app_harness.h"
#include "tests/support/link_openers.h"

// Texts in the failure messages of the expectations, not their bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// For a failing assertion's message (`<< text`).
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}

namespace qvtest {

using namespace std::chrono_literals;

// A named control the test asked for does not exist: the test fails with this message.
class ControlMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plain top-level window for one screen, with the notice bar and the dialog host over it.
class ScreenWindow : public QWidget {
public:
    explicit ScreenWindow(QWidget* screen) {
        setObjectName(QStringLiteral("screenWindow"));
        auto* fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->setSpacing(0);
        fill->addWidget(screen);
        bar = new QVNoticeBar(this);
        host = new QVModalHost(this);
        alerts = std::make_unique<WindowAlerts>(bar, host);
    }
    QVNoticeBar* bar;
    QVModalHost* host;
    std::unique_ptr<WindowAlerts> alerts;
};

class ScreenTest : public AppTest {
public:
    static constexpr QSize kWindowSize = MainAppOnDesktop::kStartSize;

    // Public, so that case tables can reach them through the fixture.
    using AppTest::clock;
    using AppTest::count;
    using AppTest::engine;
    using AppTest::requests;
    using AppTest::run;

protected:
    static void SetUpTestSuite() {
        qv::theme::registerFonts();
        QApplication::setFont(qv::theme::manrope(14));
    }

    void SetUp() override {
        AppTest::SetUp();
        LocaleSettings::instance().setLocaleRaw(u"en");
        qv::shell_ports::install(linkRecorder());
    }

    void TearDown() override {
        closeWindow();
        LocaleSettings::instance().setLocaleRaw(u"en");
        AppTest::TearDown();
    }

public:
    template <class Holder> Holder& get() { return qv::get<Holder>(); }

    // --- the service ----------------------------------------------------------------------
    void scenario(const char* name) {
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QString::fromLatin1(name))) << name;
    }
    // Boots the real holders, with the shown window (or the test's object) as the context.
    void boot() {
        QObject* context = window_ ? static_cast<QObject*>(window_.data()) : &this->context;
        const auto booted = runTask(QuorvaneApplication::instance().boot(context));
        ASSERT_TRUE(booted.ok()) << booted.errorText();
        settle();
    }
    // The data of every call of a procedure the service received, in order.
    std::vector<Json> sent(const char* procedure) const {
        std::vector<Json> out;
        for (const auto& request : engine->receivedFor(QString::fromLatin1(procedure)))
            out.push_back(request.data);
        return out;
    }

    // --- showing --------------------------------------------------------------------------
    // Shows the screen alone in a window of its own, with what the shell would install for it.
    template <class W> W* show(W* screen, QSize size = kWindowSize) {
        closeWindow();
        auto* shown = new ScreenWindow(screen);
        installScreenPorts(shown);
        present(shown, size);
        return screen;
    }
    // The program's own window: its shell, its ports; it starts the boot when asked.
    MainAppOnDesktop* showMainWindow(bool start = true) {
        closeWindow();
        auto* main = new MainAppOnDesktop;
        present(main, kWindowSize);
        if (start)
            main->start();
        settle();
        return main;
    }
    // The program's window as main() starts it: the boot runs before the window is shown (the
    // fonts are still being read then), and the page it leads to waits for the first frame.
    // showStartedWindow() shows it.
    MainAppOnDesktop* startMainWindowUnshown() {
        closeWindow();
        auto* main = new MainAppOnDesktop;
        adopt(main, kWindowSize);
        main->shell()->holdRoutesUntilFirstFrame();
        main->start();
        settle();
        return main;
    }
    void showStartedWindow() { showAdopted(); }
    QWidget* window() const { return window_; }

    // --- controls -------------------------------------------------------------------------
    // The control with this objectName in the window (dialogs and menus included); a shown one
    // before a hidden one. Fails the test when there is none.
    template <class T = QWidget> T* find(const QString& name) {
        if (window_) {
            T* hidden = nullptr;
            for (T* candidate : window_->findChildren<T*>(name)) {
                if (candidate->isVisible())
                    return candidate;
                hidden = hidden ? hidden : candidate;
            }
            if (hidden)
                return hidden;
        }
        const std::string what = "no control named \"" + name.toStdString() + "\" in the window";
        ADD_FAILURE() << what;
        throw ControlMissing(what);
    }
    // Whether a control with this objectName is shown now.
    bool has(const QString& name) const {
        if (!window_)
            return false;
        for (QWidget* candidate : window_->findChildren<QWidget*>(name))
            if (candidate->isVisible())
                return true;
        return false;
    }
    void click(const QString& name) { click(find(name), name); }
    void click(QWidget* control, const QString& name = {}) {
        if (!control->isVisible())
            ADD_FAILURE() << "clicking \"" << name.toStdString() << "\", which is not shown";
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settle();
    }
    // Types the text at the end of the field, key by key.
    void type(const QString& name, const QString& text) {
        QLineEdit* edit = lineEditOf(name);
        edit->setFocus(Qt::OtherFocusReason);
        edit->end(false);
        QTest::keyClicks(edit, text);
        settle();
    }
    // Selects what the field holds and types the text over it.
    void replaceText(const QString& name, const QString& text) {
        QLineEdit* edit = lineEditOf(name);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        settle();
    }
    void pressEnter(const QString& name) {
        QTest::keyClick(lineEditOf(name), Qt::Key_Return);
        settle();
    }
    // Escape to whatever has the keyboard focus (a dialog's barrier, a field).
    void pressEscape() {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window_.data(), Qt::Key_Escape);
        settle();
    }
    QString textOf(const QString& name) { return textOf(find(name)); }
    static QString textOf(const QWidget* w) {
        if (const auto* b = qobject_cast<const QVButton*>(w))
            return b->label();
        if (const auto* i = qobject_cast<const QVInput*>(w))
            return i->text();
        if (const auto* m = qobject_cast<const QVModal*>(w))
            return m->title();
        if (const auto* l = qobject_cast<const QLabel*>(w))
            return l->text();
        if (const auto* e = qobject_cast<const QLineEdit*>(w))
            return e->text();
        if (const auto* a = qobject_cast<const QAbstractButton*>(w))
            return a->text();
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        // A row or a card: the words of the label inside it.
        const auto* inner = w->findChild<const QLabel*>();
        return inner ? inner->text() : QString();
    }
    // Every text the user can read in the window now: labels, buttons, field labels, dialog
    // titles, and the words of the painted controls (their accessible names).
    QStringList visibleTexts() const {
        QStringList out;
        if (!window_)
            return out;
        for (const QWidget* w : window_->findChildren<QWidget*>()) {
            if (!w->isVisible() || qobject_cast<const QVModal*>(w))
                continue;
            QString text = textOf(w);
            if (const auto* input = qobject_cast<const QVInput*>(w))
                text = input->shownLabel().trimmed();
            if (!text.trimmed().isEmpty())
                out.append(text);
        }
        return out;
    }

    // --- time -----------------------------------------------------------------------------
    // Pumps (and fires what is due now on the virtual clock) until the condition holds; false
    // after the real-time limit. Virtual time does not move.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
        return pumpUntil(
            [&] {
                clock.settle();
                return condition();
            },
            limit);
    }
    // Moves the virtual clock on, firing every timer on the way, and lets the loop settle.
    void advance(std::chrono::milliseconds d) {
        clock.advance(d);
        settle();
    }
    void settle() {
        drain();
        waitForWork();
        pumpEvents();
    }
    // Pumps until no work queue has a job left and what their ends set off has run (a job can
    // lead to another); false when one is still under way at the real-time limit.
    bool waitForWork(std::chrono::milliseconds limit = 5s) {
        for (int round = 0; round < 20; ++round) {
            if (qv::WorkQueue::jobsOutstanding() == 0)
                return true;
            if (!qvtest::pumpUntil([] { return qv::WorkQueue::jobsOutstanding() == 0; }, limit))
                return false;
            drain();
        }
        return qv::WorkQueue::jobsOutstanding() == 0;
    }

    // --- what came out --------------------------------------------------------------------
    QString lastNotice() const {
        QVNoticeBar* bar = window_ ? QVNoticeBar::of(window_) : nullptr;
        return bar && bar->isShowing() ? bar->message() : QString();
    }
    const QStringList& notices() const { return notices_; }
    const QStringList& links() const { return links_; }
    void setLinksOpen(bool open) { linksOpen_ = open; }

    std::optional<QString> pickedFile;
    int pickerOpened = 0;
    QStringList dialogsAsked;

private:
    QLineEdit* lineEditOf(const QString& name) {
        QWidget* w = find(name);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit;
        if (auto* edit = w->findChild<QLineEdit*>())
            return edit;
        const std::string what = "\"" + name.toStdString() + "\" has no text field";
        ADD_FAILURE() << what;
        throw ControlMissing(what);
    }

    void present(QWidget* top, QSize size) {
        adopt(top, size);
        showAdopted();
    }
    // The window becomes the test's, at its size, not shown yet.
    void adopt(QWidget* top, QSize size) {
        window_ = top;
        wrapWindowPorts();
        // A window that a test deletes has put back what it found: the test's own ports.
        QObject::connect(top, &QObject::destroyed, [this] {
            if (!wrapped_)
                return;
            wrapped_ = false;
            qv::shell_ports::install(alerts.port());
            qv::shell_ports::install(linkRecorder());
        });
        top->resize(size);
    }
    void showAdopted() {
        window_->show();
        QApplication::setActiveWindow(window_);
        settle();
    }

    qv::shell_ports::Links linkRecorder() {
        qv::shell_ports::Links links;
        links.open = qvtest::answering([this](const QUrl& url) {
            links_.append(url.toString());
            return linksOpen_;
        });
        return links;
    }

    // Over the window's own ports: its notices are also kept, and no link leaves the test.
    void wrapWindowPorts() {
        alertsBefore_ = qv::shell_ports::installed<qv::shell_ports::Alerts>();
        linksBefore_ = qv::shell_ports::installed<qv::shell_ports::Links>();
        qv::shell_ports::Alerts recording;
        recording.showNotice = [this](const QString& message, const QString& actionLabel,
                                      std::function<void()> onAction) {
            notices_.append(message);
            if (alertsBefore_.showNotice)
                alertsBefore_.showNotice(message, actionLabel, std::move(onAction));
        };
        recording.closeAllDialogs = [this] {
            if (alertsBefore_.closeAllDialogs)
                alertsBefore_.closeAllDialogs();
        };
        qv::shell_ports::install(std::move(recording));
        qv::shell_ports::install(linkRecorder());
        wrapped_ = true;
    }

    // What the shell installs, for a screen shown without it.
    void installScreenPorts(ScreenWindow* shown) {
        const QPointer<ScreenWindow> w(shown);
        qv::shell_ports::Window window;
        window.width = [w] { return w ? w->width() : 0; };
        window.resize = [w](QSize s) {
            if (w)
                w->resize(s);
        };
        qv::shell_ports::install(std::move(window));
        qv::shell_ports::ImportFilePicker picker;
        picker.pickJsonFile = [this]() -> QCoro::Task<std::optional<QString>> {
            ++pickerOpened;
            co_return pickedFile;
        };
        qv::shell_ports::install(std::move(picker));
        qv::shell_ports::Dialogs dialogs;
        dialogs.showSettings = [this] { dialogsAsked.append(QStringLiteral("settings")); };
        dialogs.showChangeLanguage = [this] { dialogsAsked.append(QStringLiteral("language")); };
        dialogs.showLogs = [this] { dialogsAsked.append(QStringLiteral("logs")); };
        qv::shell_ports::install(std::move(dialogs));
        screenPorts_ = true;
    }

    void closeWindow() {
        if (wrapped_) {
            // Last in, first out: the window then puts back what it found.
            wrapped_ = false;
            qv::shell_ports::install(std::move(alertsBefore_));
            qv::shell_ports::install(std::move(linksBefore_));
        }
        delete window_;
        window_ = nullptr;
        if (screenPorts_) {
            qv::shell_ports::install(qv::shell_ports::Window{});
            qv::shell_ports::install(qv::shell_ports::ImportFilePicker{});
            qv::shell_ports::install(qv::shell_ports::Dialogs{});
            screenPorts_ = false;
        }
        pumpEvents();
    }

    QPointer<QWidget> window_;
    bool wrapped_ = false;
    qv::shell_ports::Alerts alertsBefore_;
    qv::shell_ports::Links linksBefore_;
    QStringList notices_;
    QStringList links_;
    bool linksOpen_ = true;
    bool screenPorts_ = false;
};

} // namespace qvtest
