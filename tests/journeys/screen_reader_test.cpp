// A screen reader's user signs in and connects: the real program under Xvfb with its
// accessibility on, a private session bus with the accessibility bus launched on it, and an AT-SPI
// client that finds the controls by their names, types into the fields, presses the buttons by
// their actions and reads the route's status from the tree. The service is quorvaned-sim over
// real sockets in a temporary folder. Orca itself, on the same bus and driven by the keyboard
// alone, speaks through speech-dispatcher into a file.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/support/private_bus.h"
#include "tests/support/temp_dir.h"

namespace {

// Everything from the first process started to the last answer; every wait ends by then. Generous:
// a journey takes about ten seconds, many more on a machine busy with other builds.
constexpr int kJourneyLimitMs = 90000;
// How long a journey with Orca waits for another one on this machine to end (each is short).
constexpr int kOrcaTurnLimitMs = 150000;
// How much longer than the journey the test waits for the client's own account of a failure.
constexpr int kAnswerMarginMs = 5000;

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// What the journey needs from the machine, or why it cannot run.
QString missingTool(const QDeadlineTimer& journey) {
    for (const char* tool : {"dbus-daemon", "Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
    if (!QFile::exists(kLauncher))
        return QStringLiteral("at-spi-bus-launcher is not installed (at-spi2-core)");
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!probe.waitForFinished(int(journey.remainingTime())) ||
        probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("python3-pyatspi is not installed");
    return {};
}

// The starts and ends of the helper processes; the last started ends first.
class Processes {
public:
    ~Processes() {
        for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
            QProcess* p = it->get();
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }
    QProcess* start(const QString& program, const QStringList& args,
                    const QProcessEnvironment& environment) {
        auto& p = started_.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(environment);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        return p->waitForStarted(5000) ? p.get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<QProcess>> started_;
};

// Everything the process wrote to its standard output so far, kept as it comes.
void collect(QProcess* p, QByteArray* into) {
    QObject::connect(p, &QProcess::readyReadStandardOutput, p,
                     [p, into] { *into += p->readAllStandardOutput(); });
}

// Whether the accessibility bus's launcher answers on the session bus with the bus's address, as
// the program and the client will ask it. Started before that, either may find no bus at all.
bool accessibilityBusAnswers(const QString& sessionBus, const QDeadlineTimer& journey) {
    const QString name = QStringLiteral("screen-reader-probe");
    bool answered = false;
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionBus, name);
        const QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        answered = session.isConnected() &&
                   QTest::qWaitFor(
                       [&] {
                           const QDBusMessage reply =
                               session.call(ask, QDBus::Block, int(journey.remainingTime()));
                           return reply.type() == QDBusMessage::ReplyMessage &&
                                  !reply.arguments().isEmpty() &&
                                  !reply.arguments().constFirst().toString().isEmpty();
                       },
                       int(journey.remainingTime()));
    }
    QDBusConnection::disconnectFromBus(name);
    return answered;
}

// Whether an Orca of this user runs anywhere on the machine: one Orca refuses to start beside
// another, and `orca --replace` kills every other, whatever its display or bus.
bool anotherOrcaRuns() {
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-u"), QString::number(::getuid()),
                                          QStringLiteral("-x"), QStringLiteral("orca")});
    return pgrep.waitForFinished(5000) && pgrep.exitStatus() == QProcess::NormalExit &&
           pgrep.exitCode() == 0;
}

// One Orca at a time on the machine: journeys and tools/orca_walk.py take this lock, held until
// the holder ends (the kernel lets it go with the process).
class OrcaTurn {
public:
    OrcaTurn() : fd_(::open(path().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {}
    ~OrcaTurn() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OrcaTurn(const OrcaTurn&) = delete;
    OrcaTurn& operator=(const OrcaTurn&) = delete;

    // Waits its turn, then for any other Orca to end; false when neither came by the limit.
    bool take(int limitMs, QString* why) {
        if (fd_ < 0) {
            *why = QStringLiteral("cannot open ") + QString::fromLocal8Bit(path());
            return false;
        }
        const QDeadlineTimer turn(limitMs);
        if (!QTest::qWaitFor([&] { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; },
                             int(turn.remainingTime()))) {
            *why = QStringLiteral("another Orca journey held its turn too long");
            return false;
        }
        if (!QTest::qWaitFor([] { return !anotherOrcaRuns(); }, int(turn.remainingTime()))) {
            *why = QStringLiteral("another Orca of this user is running");
            return false;
        }
        return true;
    }

    static QByteArray path() { return QDir::tempPath().toLocal8Bit() + "/quorvane-orca.lock"; }

private:
    int fd_;
};

class ScreenReader : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = missingTool(journey);
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));

        // Xvfb picks a free display and writes its number. Without -noreset it resets whenever
        // its last client leaves, and a program connecting during the reset is turned away.
        QProcess* x = processes.start(QStringLiteral("Xvfb"),
                                      {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                       QStringLiteral("-noreset"), QStringLiteral("-screen"),
                                       QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                       QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                                      environment);
        ASSERT_TRUE(x) << "Xvfb did not start";
        QByteArray display;
        collect(x, &display);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return display.contains('\n'); }, int(journey.remainingTime())))
            << "Xvfb gave no display";
        environment.insert(QStringLiteral("DISPLAY"),
                           QStringLiteral(":") + QString::fromLatin1(display.trimmed()));

        ASSERT_TRUE(
            processes.start(kLauncher, {QStringLiteral("--launch-immediately")}, environment))
            << "at-spi-bus-launcher did not start";
        ASSERT_TRUE(accessibilityBusAnswers(bus.address(), journey))
            << "the accessibility bus's launcher did not answer";

        const QString base = dir.file(QStringLiteral("quorvaned"));
        QProcess* service =
            processes.start(QStringLiteral(QV_BINARY_DIR "/quorvaned-sim"),
                            {QStringLiteral("--rpc-path"), base, QStringLiteral("--scenario"),
                             QStringLiteral("no-token")},
                            environment);
        ASSERT_TRUE(service) << "quorvaned-sim did not start";
        collect(service, &journal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return journal.contains("listening on "); },
                                    int(journey.remainingTime())))
            << "quorvaned-sim is not listening";

        QProcessEnvironment programEnvironment = environment;
        programEnvironment.insert(QStringLiteral("QUORVANE_RPC_PATH"), base);
        programEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        programEnvironment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"),
                                  QStringLiteral("1"));
        program =
            processes.start(QStringLiteral(QV_BINARY_DIR "/quorvane-zebn"), {}, programEnvironment);
        ASSERT_TRUE(program) << "the program did not start";
        collect(program, &log);

        client = processes.start(
            kPython,
            {QStringLiteral(QV_TEST_FIXTURES "/../journeys/screen_reader_client.py"),
             QStringLiteral("--deadline"),
             QString::number(double(journey.remainingTime()) / 1000.0, 'f', 1)},
            environment);
        ASSERT_TRUE(client) << "the client did not start";
        collect(client, &answers);
        ASSERT_EQ(nextAnswer(), "ready");
    }

    // The client's answer to one command, or what went wrong.
    QString ask(const QStringList& command) {
        client->write(command.join(QLatin1Char('\t')).toUtf8() + '\n');
        return nextAnswer();
    }

    QString nextAnswer() {
        if (!QTest::qWaitFor([&] { return answers.contains('\n') || !running(); },
                             int(journey.remainingTime()) + kAnswerMarginMs))
            return QStringLiteral("no answer in time");
        const qsizetype end = answers.indexOf('\n');
        if (end < 0)
            return QStringLiteral("a process ended: ") + QString::fromUtf8(log.right(2000));
        const QString line = QString::fromUtf8(answers.left(end));
        answers.remove(0, end + 1);
        return line;
    }

    bool running() const {
        return program->state() == QProcess::Running && client->state() == QProcess::Running;
    }

    // Started first: the whole journey, set-up included, runs against it.
    QDeadlineTimer journey{kJourneyLimitMs};
    qvtest::TempDir dir;
    qvtest::PrivateBus bus;
    QProcessEnvironment environment;
    // Before the processes: they may still write while they are ended.
    QByteArray journal, log, answers;
    // Taken by a journey with Orca, and let go only once its processes have ended.
    OrcaTurn turn;
    Processes processes;
    QProcess* program = nullptr;
    QProcess* client = nullptr;
};

TEST_F(ScreenReader, SignsInAndConnectsThroughTheAccessibilityBus) {
    struct Step {
        QStringList command;
        QString answer; // the answer's first words
    };
    const Step steps[] = {
        {{"app", "quorvane-zebn"}, "ok"},
        {{"listen"}, "ok"},
        {{"set-text", "Your email", "demo@quorvane.example"}, "ok"},
        {{"set-text", "Password", "demo-password"}, "ok password text"},
        // Each press counts once its effect shows: the sign-in card gives way to the Access page,
        // whose button then offers to disconnect.
        {{"press", "Login", "Connect"}, "ok push button Press"},
        {{"press", "Connect", "Disconnect"}, "ok push button Press"},
        {{"find", "Status: Connected"}, "ok"},
        // Told once, however often the page refreshed meanwhile.
        {{"heard", "Status: Connected"}, "ok 1"},
    };
    for (const Step& step : steps) {
        const QString answer = ask(step.command);
        ASSERT_TRUE(answer == step.answer || answer.startsWith(step.answer + QLatin1Char(' ')))
            << step.command.join(QLatin1Char(' ')).toStdString() << ": " << answer.toStdString()
            << "\nprogram log:\n"
            << log.right(3000).toStdString();
    }
    ask({QStringLiteral("quit")});
}

// Whatever a listener on the bus hears of a hidden password is bullets: typed, selected whole and
// erased, typed again. The e-mail beside it is heard as typed, so the listener does hear edits.
TEST_F(ScreenReader, APasswordTypedOnTheKeyboardNeverCrossesTheBusInClear) {
    const QString bullet(QChar(0x2022));
    const auto expectAnswer = [&](const QStringList& command, const QString& first) {
        const QString answer = ask(command);
        EXPECT_TRUE(answer == first || answer.startsWith(first + QLatin1Char(' ')))
            << command.join(QLatin1Char(' ')).toStdString() << ": " << answer.toStdString()
            << "\nprogram log:\n"
            << log.right(3000).toStdString();
        return answer;
    };
    expectAnswer({"app", "quorvane-zebn"}, "ok");
    expectAnswer({"listen-text"}, "ok");
    expectAnswer({"type", "Your email", "demo@quorvane.example"}, "ok typed");
    const QString email = expectAnswer({"text-heard", "Your email"}, "ok");
    EXPECT_TRUE(email.contains(QLatin1Char('q'))) << email.toStdString();
    expectAnswer({"type", "Password", "wrong{ctrl+a}{BackSpace}demo-password"}, "ok typed");
    const QString heard = expectAnswer({"text-heard", "Password"}, "ok");
    const QString carried = heard.mid(3);
    EXPECT_FALSE(carried.isEmpty());
    for (QChar c : carried)
        EXPECT_TRUE(c == bullet || c == QLatin1Char('|')) << "heard: " << heard.toStdString();
    // The keyboard did type the password the service knows.
    expectAnswer({"press", "Login", "Connect"}, "ok push button Press");
    ask({QStringLiteral("quit")});
}

// Orca speaking into a file: speech-dispatcher's generic module runs one command per utterance,
// and the null sound driver stands in for a sound card.
class Orca : public ScreenReader {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("orca")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty())
            GTEST_SKIP() << "orca or speech-dispatcher is not installed";
        QString why;
        if (!turn.take(kOrcaTurnLimitMs, &why))
            GTEST_SKIP() << why.toStdString();
        // The journey's own time starts once it has its turn.
        journey.setRemainingTime(kJourneyLimitMs);
        ScreenReader::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        spoken = dir.file(QStringLiteral("spoken.txt"));
        ASSERT_TRUE(write(QStringLiteral(".libao"), "default_driver=null\n"));
        // Gone two seconds after Orca, its last client.
        ASSERT_TRUE(write(QStringLiteral("config/speech-dispatcher/speechd.conf"),
                          "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                          "DefaultModule file\n"
                          "LanguageDefaultModule \"en\" \"file\"\n"
                          "AudioOutputMethod \"libao\"\n"
                          "Timeout 2\n"));
        ASSERT_TRUE(write(QStringLiteral("config/speech-dispatcher/modules/file.conf"),
                          "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> '" +
                              spoken.toUtf8() +
                              "'\"\n"
                              "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
                              "AddVoice \"en\" \"MALE1\" \"en\"\n"));
        ASSERT_TRUE(ask({QStringLiteral("app"), QStringLiteral("quorvane-zebn")}).startsWith("ok"));
        // Never --replace: it would end every other Orca of this user, the desktop's own too.
        orca = processes.start(QStringLiteral("orca"), {}, environment);
        ASSERT_TRUE(orca) << "orca did not start";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--class"), QStringLiteral("quorvane")})
                             .split('\n')
                             .value(0)
                             .trimmed();
                return !window.isEmpty();
            },
            int(journey.remainingTime())))
            << "no window of the program";
        ASSERT_TRUE(heard(QStringLiteral("Screen reader on.")))
            << "orca said nothing: " << said().toStdString()
            << (orca->state() == QProcess::NotRunning ? " (orca has ended)" : "");
        xdotool({QStringLiteral("windowfocus"), window});
    }

    bool write(const QString& name, const QByteArray& text) {
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

    QByteArray xdotool(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(int(qMax<qint64>(journey.remainingTime(), 1)));
        return p.readAllStandardOutput();
    }
    void keys(const QStringList& names) {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--window"), window,
                            QStringLiteral("--delay"), QStringLiteral("60")} +
                names);
    }
    void type(const QString& text) {
        xdotool({QStringLiteral("type"), QStringLiteral("--window"), window,
                 QStringLiteral("--delay"), QStringLiteral("40"), text});
    }

    // Everything Orca has said, one utterance a line.
    QString said() const {
        QFile f(spoken);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Waits until Orca has said the words, after the first `from` characters; not past Orca's end.
    bool heard(const QString& words, qsizetype from = 0) {
        return QTest::qWaitFor(
                   [&] {
                       return said().indexOf(words, from) >= 0 ||
                              (orca && orca->state() == QProcess::NotRunning);
                   },
                   int(journey.remainingTime())) &&
               said().indexOf(words, from) >= 0;
    }

    QString spoken;
    QString window;
    QProcess* orca = nullptr;
};

// Signs in with a wrong and then the right password, connects and disconnects, opens the user's
// menu and Settings, by the keys alone, and listens: each stop is named with its role, no character
// of a password is said, and the error and each status are said once.
TEST_F(Orca, HearsTheSignInAndTheRouteByTheKeyboardAlone) {
    const auto expectHeard = [&](const QString& words, qsizetype from) {
        EXPECT_TRUE(heard(words, from))
            << words.toStdString() << " not heard"
            << (orca->state() == QProcess::NotRunning ? " (orca has ended)" : "") << " in:\n"
            << said().toStdString() << "\nprogram log:\n"
            << log.right(2000).toStdString();
    };
    // One key at a time, each heard before the next: Orca may let a focus it has no time for go
    // unsaid.
    const auto step = [&](const char* key, const char* words) {
        const qsizetype mark = said().size();
        keys({QLatin1String(key)});
        expectHeard(QLatin1String(words), mark);
    };
    // The first focus at launch, with its role.
    expectHeard(QStringLiteral("Your email text."), 0);
    type(QStringLiteral("demo@quorvane.example"));
    step("Tab", "Password password text.");
    const qsizetype mark = said().size();
    type(QStringLiteral("wrong"));
    step("Tab", "Show password push button.");
    // What was said of the typing, before the next stop: a bullet for a character, never itself.
    const QString typed =
        said().mid(mark, said().indexOf(QStringLiteral("Show password"), mark) - mark);
    step("Tab", "Login push button.");
    step("Return", "Incorrect email or password.");
    step("shift+Tab", "Show password push button.");
    step("shift+Tab", "Password password text.");
    keys({QStringLiteral("ctrl+a")});
    type(QStringLiteral("demo-password"));
    step("Tab", "Show password push button.");
    step("Tab", "Login push button.");
    // The new page's main action takes the focus, and says so.
    step("Return", "Connect push button.");
    step("Return", "Status: Connected.");
    step("Return", "Status: Disconnected.");
    // The focus stayed on the button: back over the side bar's tabs to the user's menu, and on
    // to its Settings; the dialog is named, then Tab goes to its first control.
    const struct {
        const char* key;
        const char* words;
    } steps[] = {
        {"shift+Tab", "Select target country link."},
        {"shift+Tab", "Services page tab."},
        {"shift+Tab", "Access page tab."},
        {"shift+Tab", "Dana Demo push button."},
        {"Return", "User menu popup menu."},
        {"Tab", "My account."},
        {"Tab", "Settings."},
        // The arrows move as Tab does, each entry heard.
        {"Up", "My account."},
        {"Down", "Settings."},
        {"Return", "Application settings dialog"},
        {"Tab", "Launch at computer's startup check box not checked."},
        // The focus goes back where it was.
        {"Escape", "Dana Demo push button."},
        {"Tab", "Access page tab."},
        {"Tab", "Services page tab."},
        // The new page's first control takes the focus and is heard.
        {"Return", "Connect Intranet wiki push button."},
    };
    for (const auto& s : steps)
        step(s.key, s.words);

    const QString all = said();
    for (const QString& line : typed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        // Orca names the keys it is handed, as the Tab to leave the field.
        EXPECT_TRUE(line.trimmed() == QLatin1String("bullet") ||
                    line.trimmed() == QLatin1String("tab"))
            << "said while a password was typed: " << line.toStdString();
    for (const char* secret : {"wrong", "demo-password", "demo dash password"})
        EXPECT_FALSE(all.contains(QLatin1String(secret), Qt::CaseInsensitive))
            << secret << " said in:\n"
            << all.toStdString();
    for (const char* once :
         {"Incorrect email or password.", "Status: Connected.", "Status: Disconnected."})
        EXPECT_EQ(all.count(QLatin1String(once)), 1) << once << " in:\n" << all.toStdString();
    // A container is no stop on the way to a control.
    EXPECT_FALSE(all.contains(QLatin1String("layered pane"))) << all.toStdString();
    ask({QStringLiteral("quit")});
}

} // namespace
