// quorvane-zebn: the desktop interface of Quorvane ZEBN.
#include <QApplication>

#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"

int main(int argc, char** argv) {
    qv::startBeforeApplication();
    QApplication app(argc, argv);
    qv::prepareApplication();
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
    const int status = app.exec();
    qv::finishApplication();
    return status;
}
