// Every page that shows a list the service can make long, with 100,000 entries in it: the program
// (started the way main() starts it) against quorvaned-sim with the page's scenario, the page
// opened as a user opens it. For each page:
// - the longest turn of the event loop, from its first turn until the page is quiet (a 1 ms timer's
//   largest gap, less its period);
// - the first rows: from asking for the page (the boot's move to it, or the click that opens it)
//   until one of its first rows is painted;
// - SIGTERM 0.5, 1, 2, 3 and 8 s after the start, each in a run of its own: how long the process
//   took to end, and whether it ended with status 0.
// Goals: no turn over 100 ms, the first rows within 1 s, every SIGTERM ended with status 0 within
// 3 s. A page whose scenario the simulated service does not know is reported as missing.
//   bench_large_replies_bench [PAGE...]     the table, for every page or the ones named
//   bench_large_replies_bench --list        the pages' names
//   bench_large_replies_bench --probe PAGE  the program on that page, saying its figures
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "app/components/qv_tab_bar.h"
#include "app/desktop/single_instance.h"
#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/web_http.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/logs/audit_logs_dialog.h"
#include "app/screens/sign_in/web_users_page.h"
#include "bench/minimal/first_paint.h"
#include "bench/program_run.h"
#include "tests/support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;

constexpr double kTurnGoalMs = 100;
constexpr double kRowsGoalMs = 1000;
constexpr double kSignalGoalMs = 3000;
constexpr double kSignalAt[] = {0.5, 1, 2, 3, 8};
// The page is quiet once no turn has been over 20 ms for this long after its first rows.
constexpr qint64 kQuietMs = 3000;
// A probe gives up on rows that have not come by then.
constexpr qint64 kProbeLimitMs = 60000;
// A signalled program still running after this is killed.
constexpr int kKillAfterMs = 10000;

double msSince(qint64 startNs) {
    return double(monotonicNs() - startNs) / 1e6;
}

// ---- the pages ---------------------------------------------------------------------------------

// One step of opening a page; true once it has been done, false to be tried again later.
using Step = std::function<bool(QWidget* window)>;
using RowCheck = std::function<bool(const QObject* painted)>;

struct Page {
    std::string name;
    std::string title;
    QStringList scenarios;
    // When the page may be asked for (the boot's page is shown, a dialog may open).
    std::function<bool()> ready;
    // What a user does to open it; none when the boot shows it.
    std::vector<Step> steps;
    RowCheck rows;
    // The web mode's back end answers who is signed in.
    bool webBackEnd = false;
};

bool onRoute(AppRoute route) {
    return qv::get<AppRouterProvider>().route() == route;
}

bool onSignedInPage() {
    const AppRoute route = qv::get<AppRouterProvider>().route();
    return route != AppRoute::loading && route != AppRoute::signin &&
           route != AppRoute::webAuthLogin;
}

// The named control, shown and enabled.
QWidget* shownControl(QWidget* window, const QString& name) {
    for (QWidget* candidate : window->findChildren<QWidget*>(name))
        if (candidate->isVisible() && candidate->isEnabled())
            return candidate;
    return nullptr;
}

// A left click in the middle of a widget (or at a point of it), as a user's arrives.
void click(QWidget* w, std::optional<QPoint> at = std::nullopt) {
    const QPointF local(at.value_or(w->rect().center()));
    const QPointF global(w->mapToGlobal(local));
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &up);
}

Step press(QString name) {
    return [name](QWidget* window) {
        QWidget* control = shownControl(window, name);
        if (control)
            click(control);
        return control != nullptr;
    };
}

Step openAuditLogs(int tab) {
    return [tab](QWidget* window) {
        showAuditLogDialog(window);
        if (tab == 0)
            return true;
        auto* tabs = window->findChild<QVTabBar*>(QStringLiteral("auditLogsTabs"));
        if (tabs)
            click(tabs, tabs->tabRect(tab).center());
        return true;
    };
}

// A row painted: a widget of a row (named by prefix and suffix), or the rows of a model-based
// table of that name.
RowCheck rowNamed(QString prefix, QString suffix = {}, QString table = {}) {
    return [prefix, suffix, table](const QObject* painted) {
        const QString name = painted->objectName();
        if (!name.isEmpty() && name.startsWith(prefix) && name.endsWith(suffix)) {
            // A text cell counts once it has its text.
            const auto* label = qobject_cast<const QLabel*>(painted);
            return !label || !label->text().isEmpty();
        }
        if (table.isEmpty())
            return false;
        const auto* view = qobject_cast<const QAbstractItemView*>(painted->parent());
        if (!view || painted != view->viewport() || !view->model() ||
            view->model()->rowCount() == 0)
            return false;
        // The name is the view's own, or that of the kit's table around it (whose view paints
        // the rows; a row's named widgets may be scrolled out of sight).
        for (const QObject* o = view; o; o = o->parent())
            if (o->objectName() == table)
                return true;
        return false;
    };
}

const std::vector<Page>& pages() {
    static const std::vector<Page> list = [] {
        const RowCheck pickerRow = rowNamed(QStringLiteral("selectRow-0"));
        std::vector<Page> out;
        out.push_back({"pellatine-services",
                       "Pellatine Services page",
                       {QStringLiteral("many-services")},
                       [] { return onRoute(AppRoute::pellatineServices); },
                       {},
                       rowNamed(QStringLiteral("service-"), QStringLiteral("-name"))});
        out.push_back({"platform-rule-filters",
                       "platform rules, one rule's filters",
                       {QStringLiteral("long-filter-list")},
                       [] { return onRoute(AppRoute::platformAccess); },
                       {},
                       rowNamed(QStringLiteral("rule-1-destination"), {},
                                QStringLiteral("platformRulesTable"))});
        out.push_back({"platform-rule-serialisation",
                       "platform rules, a filter serialisation",
                       {QStringLiteral("long-serialisation")},
                       [] { return onRoute(AppRoute::platformAccess); },
                       {},
                       rowNamed(QStringLiteral("rule-1-destination"), {},
                                QStringLiteral("platformRulesTable"))});
        out.push_back({"platform-services",
                       "Anonymisation Platform Services page",
                       {QStringLiteral("many-platform-services")},
                       [] { return onRoute(AppRoute::platformServices); },
                       {},
                       rowNamed(QStringLiteral("service-"), QStringLiteral("-name"),
                                QStringLiteral("servicesTable"))});
        out.push_back({"access-map",
                       "Access page, the map",
                       {QStringLiteral("long-node-lists")},
                       [] { return onRoute(AppRoute::pellatineAccess); },
                       {press(QStringLiteral("mapToggleButton"))},
                       [](const QObject* painted) {
                           return painted->objectName() == QLatin1String("accessMap") &&
                                  !qv::get<PellatineAccessProvider>().allNodes().empty();
                       }});
        for (const char* role : {"pu1", "pu2", "slave", "master", "vant"})
            out.push_back({std::string("access-nodes-") + role,
                           std::string("Access page, node customisation, ") + role,
                           {QStringLiteral("long-node-lists")},
                           [] { return onRoute(AppRoute::pellatineAccess); },
                           {press(QStringLiteral("customizeNodesButton")),
                            press(QStringLiteral("node-") + QLatin1String(role))},
                           pickerRow});
        out.push_back({"access-countries",
                       "Access page, country picker",
                       {QStringLiteral("long-node-lists")},
                       [] { return onRoute(AppRoute::pellatineAccess); },
                       {press(QStringLiteral("selectTargetCountryButton"))},
                       pickerRow});
        out.push_back({"action-log",
                       "audit logs, action log",
                       {QStringLiteral("long-action-log")},
                       onSignedInPage,
                       {openAuditLogs(0)},
                       rowNamed(QStringLiteral("log-"), QStringLiteral("-details"),
                                QStringLiteral("actionLogTable"))});
        out.push_back({"traffic-log",
                       "audit logs, traffic log",
                       {QStringLiteral("long-traffic-log")},
                       onSignedInPage,
                       {openAuditLogs(1)},
                       rowNamed(QStringLiteral("traffic-"), QStringLiteral("-details"),
                                QStringLiteral("trafficLogTable"))});
        out.push_back({"web-users",
                       "web mode, users",
                       {QStringLiteral("many-web-users")},
                       [] { return onRoute(AppRoute::signin); },
                       {[](QWidget* window) {
                           showAuthenticationSettingsDialog(window);
                           return true;
                       }},
                       rowNamed(QStringLiteral("user-"), QStringLiteral("-name"),
                                QStringLiteral("usersTable")),
                       true});
        out.push_back({"gateway-data-sources",
                       "gateway, data sources",
                       {QStringLiteral("many-data-sources")},
                       [] { return onRoute(AppRoute::lumivoss); },
                       {press(QStringLiteral("changeDataSourceButton"))},
                       rowNamed(QStringLiteral("dataSource-"))});
        return out;
    }();
    return list;
}

const Page* pageNamed(const QString& name) {
    for (const Page& page : pages())
        if (name.toStdString() == page.name)
            return &page;
    return nullptr;
}

// ---- the probe: the program with the page opened
// -------------------------------------------------

class PageProbe : public QObject {
public:
    PageProbe(const Page& page, qint64 startNs, bool measuring)
        : page_(page), startNs_(startNs), measuring_(measuring) {
        qApp->installEventFilter(this);
        if (measuring_) {
            ticker_.setTimerType(Qt::PreciseTimer);
            connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
            ticker_.start(1);
        }
        connect(&stepper_, &QTimer::timeout, this, [this] { step(); });
        stepper_.start(20);
    }
    void setWindow(QWidget* window) { window_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (rowsMs_ < 0 && askedMs_ >= 0 && event->type() == QEvent::Paint && page_.rows(watched))
            // Once this paint has reached the window.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (rowsMs_ < 0)
                        rowsMs_ = msSince(startNs_);
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    void tick() {
        const qint64 now = monotonicNs();
        if (lastTickNs_) {
            const double turn = double(now - lastTickNs_) / 1e6 - 1;
            if (turn > longestMs_) {
                longestMs_ = turn;
                longestAtMs_ = double(lastTickNs_ - startNs_) / 1e6;
            }
            if (turn > 20)
                lastLongNs_ = now;
        }
        lastTickNs_ = now;
        const bool quiet =
            rowsMs_ >= 0 && double(now - std::max(lastLongNs_, rowsNs())) / 1e6 > double(kQuietMs);
        if (quiet || msSince(startNs_) > double(kProbeLimitMs))
            say();
    }
    qint64 rowsNs() const { return startNs_ + qint64(rowsMs_ * 1e6); }

    void step() {
        if (!window_)
            return;
        if (askedMs_ < 0) {
            if (!page_.ready())
                return;
            askedMs_ = msSince(startNs_);
        }
        while (next_ < page_.steps.size() && page_.steps[next_](window_))
            ++next_;
        if (next_ == page_.steps.size())
            stepper_.stop();
    }

    void say() {
        std::printf("figures asked %.1f rows %.1f turn %.1f at %.1f\n", askedMs_,
                    rowsMs_ < 0 ? -1.0 : rowsMs_ - askedMs_, longestMs_, longestAtMs_);
        std::fflush(stdout);
        std::_Exit(0);
    }

    const Page& page_;
    const qint64 startNs_;
    const bool measuring_;
    QWidget* window_ = nullptr;
    QTimer ticker_;
    QTimer stepper_;
    std::size_t next_ = 0;
    qint64 lastTickNs_ = 0;
    qint64 lastLongNs_ = 0;
    double longestMs_ = 0;
    double longestAtMs_ = 0;
    double askedMs_ = -1;
    double rowsMs_ = -1;
};

int runProbe(const Page& page, bool measuring, int argc, char** argv) {
    const qint64 start = monotonicNs();
    qv::startBeforeApplication();
    SingleInstance instance;
    QApplication app(argc, argv);
    if (!instance.claim()) {
        std::fprintf(stderr, "another instance is running\n");
        return 3;
    }
    qv::prepareApplication();
    std::optional<qvtest::LoopbackHttpServer> backEnd;
    if (page.webBackEnd) {
        backEnd.emplace();
        backEnd->answer("/api/me", 200, R"({"username":"admin"})");
        WebHttp::setModuleFolder(QStringLiteral(QV_WEB_HTTP_DIR));
        WebAuthenticationProvider::setBaseUrl(backEnd->url());
    }
    PageProbe probe(page, start, measuring);
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
    probe.setWindow(window.get());
    const int status = app.exec();
    qv::finishApplication();
    return status;
}

// ---- the measurement ---------------------------------------------------------------------------

struct Figures {
    bool ran = false;
    double rowsMs = -1; // from asking; negative: never
    double turnMs = -1;
    double turnAtMs = -1;
    // Per signal time: the milliseconds until the end, negative when it had to be killed; and
    // whether it ended with status 0.
    std::vector<std::pair<double, bool>> stops;
};

struct Run {
    QTemporaryDir dir{QStringLiteral("/tmp/qv-large-XXXXXX")};
    QProcess service;
    QProcess program;

    bool start(const Page& page, bool measuring) {
        const QString base = dir.filePath(QStringLiteral("quorvaned"));
        QStringList arguments;
        for (const QString& scenario : page.scenarios)
            arguments << QStringLiteral("--scenario") << scenario;
        if (!qvbench::startService(service, base, arguments, /*quiet=*/true))
            return false;
        QProcessEnvironment environment = qvbench::programEnvironment(dir, base);
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // One instance per run, whatever else runs in the session.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        program.setProcessEnvironment(environment);
        program.setProgram(QCoreApplication::applicationFilePath());
        program.setArguments({measuring ? QStringLiteral("--probe") : QStringLiteral("--stay"),
                              QString::fromStdString(page.name)});
        program.setStandardErrorFile(QProcess::nullDevice());
        // The program's log goes to its standard output: read in the measuring run, for the
        // figures' line, and dropped otherwise, so that a full pipe never stops the program.
        if (!measuring)
            program.setStandardOutputFile(QProcess::nullDevice());
        program.start();
        return program.waitForStarted(5000);
    }
    ~Run() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        service.kill();
        service.waitForFinished(5000);
    }
};

Figures measurePage(const Page& page) {
    Figures f;
    {
        Run run;
        if (!run.start(page, true))
            return f;
        static const QRegularExpression line(
            QStringLiteral(R"(^figures asked (\S+) rows (\S+) turn (\S+) at (\S+)$)"));
        QRegularExpressionMatch m;
        QByteArray pending;
        QElapsedTimer limit;
        limit.start();
        while (!m.hasMatch() && limit.elapsed() < kProbeLimitMs + 30000) {
            const bool running = run.program.state() != QProcess::NotRunning;
            if (running)
                run.program.waitForReadyRead(1000);
            pending += run.program.readAllStandardOutput();
            qsizetype end;
            while (!m.hasMatch() && (end = pending.indexOf('\n')) >= 0) {
                m = line.match(QString::fromLatin1(pending.left(end)));
                pending.remove(0, end + 1);
            }
            if (!running)
                break;
        }
        if (m.hasMatch()) {
            f.ran = true;
            f.rowsMs = m.captured(2).toDouble();
            f.turnMs = m.captured(3).toDouble();
            f.turnAtMs = m.captured(4).toDouble();
        }
    }
    for (double at : kSignalAt) {
        Run run;
        if (!run.start(page, false)) {
            f.stops.emplace_back(-1, false);
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < qint64(at * 1000)) {
            if (run.program.state() == QProcess::NotRunning)
                break;
            QThread::msleep(5);
        }
        const qint64 signalled = clock.nsecsElapsed();
        run.program.terminate();
        const bool ended = run.program.waitForFinished(kKillAfterMs);
        const double took = double(clock.nsecsElapsed() - signalled) / 1e6;
        f.stops.emplace_back(ended ? took : -1,
                             ended && run.program.exitStatus() == QProcess::NormalExit &&
                                 run.program.exitCode() == 0);
    }
    return f;
}

// The scenarios quorvaned-sim knows, from its --help.
QStringList knownScenarios() {
    QProcess help;
    help.start(QStringLiteral(QV_SIM_PROGRAM), {QStringLiteral("--help")});
    help.waitForFinished(10000);
    QStringList names;
    bool inList = false;
    for (const QString& line : QString::fromLocal8Bit(help.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("Scenarios:"))) {
            inList = true;
            continue;
        }
        if (!inList)
            continue;
        if (!line.startsWith(QLatin1String("  ")))
            break;
        names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    return names;
}

QString verdict(bool met) {
    return met ? QStringLiteral("ok") : QStringLiteral("MISSED");
}

int measure(const QStringList& wanted) {
    const QStringList known = knownScenarios();
    std::printf("%-28s %10s %10s %10s  %s\n", "page", "turn ms", "(at ms)", "rows ms",
                "SIGTERM at 0.5 1 2 3 8 s: ms until the end (status)");
    int missed = 0;
    for (const Page& page : pages()) {
        if (!wanted.isEmpty() && !wanted.contains(QString::fromStdString(page.name)))
            continue;
        QStringList absent;
        for (const QString& scenario : page.scenarios)
            if (!known.contains(scenario))
                absent << scenario;
        if (!absent.isEmpty()) {
            std::printf("%-28s missing: no scenario %s\n", page.name.c_str(),
                        qPrintable(absent.join(QStringLiteral(", "))));
            continue;
        }
        const Figures f = measurePage(page);
        QString stops;
        bool stopsMet = f.stops.size() == std::size(kSignalAt);
        for (const auto& [ms, zero] : f.stops) {
            stops += ms < 0 ? QStringLiteral(" killed") : QStringLiteral(" %1").arg(ms, 0, 'f', 0);
            stops += zero ? QString() : QStringLiteral("(!0)");
            stopsMet = stopsMet && ms >= 0 && ms <= kSignalGoalMs && zero;
        }
        if (!f.ran) {
            std::printf("%-28s %10s %10s %10s %s\n", page.name.c_str(), "-", "-", "no figures",
                        qPrintable(stops));
            ++missed;
            continue;
        }
        const bool turnMet = f.turnMs <= kTurnGoalMs;
        const bool rowsMet = f.rowsMs >= 0 && f.rowsMs <= kRowsGoalMs;
        std::printf("%-28s %10.0f %10.0f %10s %s  [turn %s, rows %s, SIGTERM %s]\n",
                    page.name.c_str(), f.turnMs, f.turnAtMs,
                    f.rowsMs < 0 ? "never" : qPrintable(QString::number(f.rowsMs, 'f', 0)),
                    qPrintable(stops), qPrintable(verdict(turnMet)), qPrintable(verdict(rowsMet)),
                    qPrintable(verdict(stopsMet)));
        std::fflush(stdout);
        missed += !(turnMet && rowsMet && stopsMet);
    }
    std::printf("goals: turn <= %.0f ms, first rows <= %.0f ms after asking, SIGTERM ends with "
                "status 0 within %.0f ms; pages that missed one: %d\n",
                kTurnGoalMs, kRowsGoalMs, kSignalGoalMs, missed);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && (std::strcmp(argv[1], "--probe") == 0 || std::strcmp(argv[1], "--stay") == 0)) {
        const Page* page = pageNamed(QString::fromLatin1(argv[2]));
        if (!page)
            return 2;
        return runProbe(*page, std::strcmp(argv[1], "--probe") == 0, argc, argv);
    }
    QCoreApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    if (wanted == QStringList{QStringLiteral("--list")}) {
        for (const Page& page : pages())
            std::printf("%-28s %s\n", page.name.c_str(), page.title.c_str());
        return 0;
    }
    for (const QString& name : wanted)
        if (!pageNamed(name)) {
            std::fprintf(stderr, "no page %s (--list names them)\n", qPrintable(name));
            return 2;
        }
    return measure(wanted);
}
