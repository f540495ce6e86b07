#pragma once
// A small world for the screens' gallery pages: the real state holders, made afresh, against the
// simulated service in process, in a scenario; preferences in a temporary folder.

#include <memory>

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/providers/support/registry.h"
#include "tools/service_sim/sim_engine.h"

namespace gallery {

class ScreenWorld {
public:
    // The service in the named scenario ("" for its defaults: nobody signed in).
    explicit ScreenWorld(const QString& scenario = {});
    ~ScreenWorld();
    ScreenWorld(const ScreenWorld&) = delete;
    ScreenWorld& operator=(const ScreenWorld&) = delete;

    qv::sim::SimEngine& engine() { return *engine_; }
    template <class Holder> Holder& get() { return qv::get<Holder>(); }

    // The application's boot, to its end.
    void boot();
    // Runs the task on the event loop to its end (a few seconds at most).
    void run(QCoro::Task<> task);

private:
    QTemporaryDir dir_;
    std::unique_ptr<qv::sim::SimEngine> engine_;
    QObject context_;
};

// A window of the program's size holding one screen, with the notice bar and the dialog host
// over it, as the main window has them.
QWidget* screenWindow(QWidget* screen);

} // namespace gallery
