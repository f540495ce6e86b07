#pragma once
// The journeys' fixture: the program's own main window in the test process, started the way
// main() starts it, against a quorvaned-sim child process over real sockets in a temporary folder;
// desktop notifications on a private bus, the addresses handed to the desktop recorded, an
// xdg-email stand-in on PATH. Steps go by objectName; every wait is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "app/desktop/push_notification.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"
#include "app/providers/support/registry.h"
#include "app/quorvane_application.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/shell_ports.h"
#include "config/config.h"
#include "i18n/locale_settings.h"
#include "runtime/rpc_transport_pipes.h"
#include "shared/json.h"
#include "tests/support/link_openers.h"
#include "tests/support/notification_server.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"

namespace qvtest {

using namespace std::chrono_literals;

// One request the service received, as its journal printed it.
struct Logged {
    QString procedure;
    Json data;
};

class JourneyTest : public ::testing::Test {
protected:
    static constexpr auto kStep = 15s; // the longest any one step may take

    static void SetUpTestSuite() { SuiteBus::start(); }
    static void TearDownTestSuite() { SuiteBus::stop(); }

    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_FALSE(SuiteBus::address().isEmpty());
        base = dir.file(QStringLiteral("quorvaned"));
        for (const char* sub : {"config", "data", "bin"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
        setEnv("XDG_CONFIG_HOME", dir.file(QStringLiteral("config")));
        setEnv("XDG_DATA_HOME", dir.file(QStringLiteral("data")));
        setEnv(Config::RPC_PATH_ENV, base);
        setEnv("PATH",
               dir.file(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        writeMailClient();

        busServer = std::make_unique<NotificationServerLink>();
        ASSERT_TRUE(busServer->start(SuiteBus::address(), "journey-server", &notifications));
        busClient = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(SuiteBus::address(), "journey-client"));
        ASSERT_TRUE(busClient->isConnected());
        PushNotification().setBus(*busClient);
        // The real sockets, whatever a test before in this process installed.
        QuorvaneApplication::instance().setTransportFactory(getRPCTransportCurrentPlatform);
    }

    void TearDown() override {
        closeProgram();
        stopService();
        PushNotification().setBus(std::nullopt);
        busServer.reset();
        busClient.reset();
        QDBusConnection::disconnectFromBus("journey-client");
        LocaleSettings::instance().setLocaleRaw(u"en");
        for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    // --- the service --------------------------------------------------------------------------
    void startService(const QStringList& scenarios) {
        QStringList args{QStringLiteral("--rpc-path"), base, QStringLiteral("--journal"),
                         QStringLiteral("--commands")};
        for (const QString& s : scenarios)
            args << QStringLiteral("--scenario") << s;
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&service, &QProcess::readyReadStandardOutput, [this] { readJournal(); });
        service.start(QStringLiteral(QV_BINARY_DIR "/quorvaned-sim"), args);
        ASSERT_TRUE(service.waitForStarted(5000)) << service.errorString().toStdString();
        ASSERT_TRUE(pumpUntil([&] { return listening_; }, kStep))
            << "the service did not start: state " << int(service.state()) << ", exit "
            << service.exitCode() << ", " << service.errorString().toStdString();
    }
    // A command to the service (close-link, token-invalid, route-status <id> <STATUS>); returns
    // once the service has carried it out.
    void command(const char* line) {
        const int before = commandsDone_;
        service.write(QByteArray(line) + '\n');
        service.waitForBytesWritten(2000);
        ASSERT_TRUE(pumpUntil([&] { return commandsDone_ > before; }, kStep))
            << "the service did not take " << line;
    }
    void stopService() {
        if (service.state() == QProcess::NotRunning)
            return;
        service.closeWriteChannel();
        service.terminate();
        if (!service.waitForFinished(3000))
            service.kill();
        service.waitForFinished(2000);
    }
    QStringList requests(std::size_t from = 0) const {
        QStringList out;
        for (std::size_t i = from; i < journal.size(); ++i)
            out << journal[i].procedure;
        return out;
    }
    std::vector<Json> sent(const char* procedure, std::size_t from = 0) const {
        std::vector<Json> out;
        for (std::size_t i = from; i < journal.size(); ++i)
            if (journal[i].procedure == QLatin1String(procedure))
                out.push_back(journal[i].data);
        return out;
    }
    bool received(const char* procedure, std::size_t from = 0) const {
        return !sent(procedure, from).empty();
    }

    // --- the program --------------------------------------------------------------------------
    // What main() does before its loop; the addresses it hands to the desktop are recorded.
    void startProgram() {
        qv::prepareApplication();
        window = qv::openMainWindow();
        qv::shell_ports::Links recording;
        recording.open = qvtest::answering([this](const QUrl& url) {
            links.append(url.toString());
            return true;
        });
        qv::shell_ports::install(std::move(recording));
    }
    // The user quits: the shut-down sequence runs to its end, then what main() does after.
    void quitProgram() {
        bool finished = false;
        QObject::connect(window.get(), &MainAppOnDesktop::shutDownFinished,
                         [&] { finished = true; });
        window->close();
        pumpEvents();
        clock.advance(MainAppOnDesktop::kShutDownPause);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        // Its end asked main()'s loop to end; Qt keeps that request for the next loop to run, so
        // one runs here and spends it, as main()'s would.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        closeProgram();
    }
    void closeProgram() {
        if (!window)
            return;
        window.reset();
        RPCClient::instance().reset();
        pumpEvents();
        qv::Registry::instance().reset();
        pumpEvents();
        qv::shell_ports::restoreDefaults();
        qv::finishApplication();
    }

    // --- controls -----------------------------------------------------------------------------
    QWidget* shown(const QString& name) const {
        if (!window)
            return nullptr;
        for (QWidget* w : window->findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    bool has(const QString& name) const { return shown(name) != nullptr; }
    // Waits (bounded) until the control is shown.
    QWidget* find(const QString& name) {
        QWidget* w = nullptr;
        waitUntil([&] { return (w = shown(name)) != nullptr; });
        if (!w)
            ADD_FAILURE() << "no control \"" << name.toStdString() << "\" is shown";
        return w;
    }
    void click(const QString& name) {
        if (QWidget* w = find(name)) {
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            pumpEvents();
        }
    }
    // Picks the entry of a drop-down as the user does: open it, click the entry.
    void choose(const QString& name, const QString& entry) {
        auto* combo = qobject_cast<QComboBox*>(find(name));
        ASSERT_TRUE(combo) << name.toStdString() << " is no drop-down";
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        combo->showPopup();
        pumpEvents();
        QAbstractItemView* view = combo->view();
        const QModelIndex item = combo->model()->index(index, 0);
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        pumpEvents();
    }
    // Types the text over what the field holds, then Enter.
    void typeOver(const QString& name, const QString& text) {
        QWidget* w = find(name);
        auto* edit = w ? (qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)
                                                      : w->findChild<QLineEdit*>())
                       : nullptr;
        ASSERT_TRUE(edit) << name.toStdString() << " has no text field";
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        pumpEvents();
    }
    // After a lost link: the reboots fall due (5 s each on the virtual clock) until the page is
    // back; a service that refuses for a moment costs a reboot more.
    bool rebootUntil(const QString& page, int reboots = 4) {
        for (int i = 0; i < reboots; ++i) {
            if (!waitUntil(
                    [&] { return QuorvaneApplication::instance().isRebootPending() || has(page); }))
                return false;
            if (has(page) && !QuorvaneApplication::instance().isRebootPending())
                return true;
            clock.advance(5s);
            if (waitUntil([&] { return has(page); }, 3s))
                return true;
        }
        return false;
    }
    QString textOf(const QString& name) {
        QWidget* w = find(name);
        return w ? ScreenTest::textOf(w) : QString();
    }
    // Pumps, firing what is due now on the virtual clock, until the condition holds.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = kStep) {
        return pumpUntil(
            [&] {
                clock.settle();
                return condition();
            },
            limit);
    }
    bool waitForText(const QString& name, const QString& text) {
        return waitUntil([&] {
            QWidget* w = shown(name);
            return w && ScreenTest::textOf(w) == text;
        });
    }
    // Every notification body the desktop received.
    QStringList notificationBodies() const {
        QStringList out;
        for (const auto& call : notifications.calls)
            out << call.body;
        return out;
    }
    // The arguments of every run of the mail client.
    QStringList mailClientRuns() const {
        QFile f(dir.file(QStringLiteral("mail.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    VirtualScheduler clock;
    TempDir dir;
    QString base;
    QProcess service;
    std::vector<Logged> journal;
    std::unique_ptr<MainAppOnDesktop> window;
    QStringList links;
    FakeNotificationServer notifications;
    std::unique_ptr<NotificationServerLink> busServer;
    std::unique_ptr<QDBusConnection> busClient;

protected:
    // Picks the row of the open list dialog that reads the text.
    void pickRow(const QString& text) {
        clock.advance(100ms); // the dialog opens a moment after the press
        ASSERT_TRUE(find(QStringLiteral("selectDialog")));
        ASSERT_TRUE(find(QStringLiteral("selectRow-0")));
        for (int i = 0;; ++i) {
            const QString row = QStringLiteral("selectRow-%1").arg(i);
            ASSERT_TRUE(has(row)) << "no row reads " << text.toStdString();
            if (textOf(row) == text) {
                click(row);
                clock.advance(100ms); // the choice lands once the dialog has gone
                ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("selectDialog")); }));
                return;
            }
        }
    }

private:
    void setEnv(const char* name, const QString& value) {
        savedEnv_.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name)
                                                     ? std::optional<QByteArray>(qgetenv(name))
                                                     : std::nullopt);
        qputenv(name, value.toLocal8Bit());
    }
    void writeMailClient() {
        QFile script(dir.file(QStringLiteral("bin/xdg-email")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                     dir.file(QStringLiteral("mail.txt")).toLocal8Bit() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void readJournal() {
        pending_ += service.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (line.startsWith("quorvaned-sim listening on "))
                listening_ = true;
            if (line.startsWith("done "))
                ++commandsDone_;
            if (!line.startsWith("request "))
                continue;
            const qsizetype space = line.indexOf(' ', 8);
            Logged entry;
            entry.procedure = QString::fromUtf8(line.mid(8, space - 8));
            entry.data = Json::parse(line.mid(space + 1).toStdString(), nullptr, false);
            journal.push_back(std::move(entry));
        }
    }

    QByteArray pending_;
    bool listening_ = false;
    int commandsDone_ = 0;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> savedEnv_;
};

} // namespace qvtest
