/*
 * Builds and tears down the process-wide state that one gallery state runs against. The
 * constructor clears the shared singletons and points the application's transport at a simulated
 * engine; boot() and run() then drive coroutines by pumping the event loop. As the singletons are
 * shared, only one world may live at a time, and the destructor clears them again for the next.
 */
#include "tools/gallery/screen_world.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/quorvane_application.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/shell_ports.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace gallery {

ScreenWorld::ScreenWorld(const QString& scenario) {
    qv::Registry::instance().reset();
    RPCClient::instance().reset();
    qv::shell_ports::restoreDefaults();
    QuorvanePreferences::init(dir_.filePath(QStringLiteral("preferences.ini")));
    engine_ = std::make_unique<qv::sim::SimEngine>();
    if (!scenario.isEmpty() && !qv::sim::applyScenario(*engine_, scenario))
        qWarning("gallery: unknown scenario %s", qPrintable(scenario));
    QuorvaneApplication::instance().setTransportFactory(qv::sim::SimTransport::factory(*engine_));
}

// The order matters: the client and the state holders go first, with events processed after each,
// and only then the engine that the transport factory was given.
ScreenWorld::~ScreenWorld() {
    QuorvaneApplication::instance().cancelPendingReboot();
    RPCClient::instance().reset();
    QApplication::processEvents();
    qv::Registry::instance().reset();
    QApplication::processEvents();
    engine_.reset();
    qv::shell_ports::restoreDefaults();
    QuorvanePreferences::close();
}

void ScreenWorld::boot() {
    run(QuorvaneApplication::instance().boot(&context_));
}

// Blocks until the task ends, fails or 5000 ms pass; a failure or timeout only warns. The flag is
// shared, so a task that ends after the timeout still writes to live memory.
void ScreenWorld::run(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            qWarning("gallery: a task of the screen world failed");
        }
        *flag = true;
    }(std::move(task), done);
    QElapsedTimer timer;
    timer.start();
    while (!*done && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!*done)
        qWarning("gallery: a task of the screen world did not end");
}

QWidget* screenWindow(QWidget* screen) {
    auto* window = new QWidget;
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(screen);
    new QVNoticeBar(window);
    new QVModalHost(window);
    window->resize(600, 720);
    return window;
}

} // namespace gallery
