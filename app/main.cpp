// quorvane-zebn: the desktop interface of Quorvane ZEBN.
#include <cstdio>

#include <QApplication>

#include "app/desktop/command_line.h"
#include "app/desktop/single_instance.h"
#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"

int main(int argc, char** argv) {
    const CommandLineAnswer line = readCommandLine(commandLineArguments(argc, argv));
    if (line.exitStatus) {
        std::fputs(line.out.toLocal8Bit().constData(), stdout);
        std::fputs(line.err.toLocal8Bit().constData(), stderr);
        return *line.exitStatus;
    }
    qv::startBeforeApplication();
    SingleInstance instance;
    QApplication app(argc, argv);
    // A later start hands over to the first before it opens a link to the service.
    if (!instance.claim()) {
        instance.handOver();
        return 0;
    }
    qv::prepareApplication();
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(),
                     &MainAppOnDesktop::bringToFront);
    const int status = app.exec();
    qv::finishApplication();
    return status;
}
