// The program as the memory bench measures it: the main window of quorvane-zebn, opened as main()
// opens it, brought to the Pellatine Access page with its map shown (the map toggle widens the
// window to 1200 x 720), and left to settle. Then it says "settled" on standard output, with the
// sizes of its largest pixel buffers, and stays until the bench ends it.
// A program of its own, linked like quorvane-zebn with the layers alone: the bench's own code and
// the simulated service are not in what is measured.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include "app/components/map/qv_map.h"
#include "app/desktop/single_instance.h"
#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"

namespace {

// What "settled" means: this long with the map shown, so that its tiles and markers are drawn.
constexpr int kSettleMs = 1500;

QWidget* shownChild(QWidget* top, const char* name) {
    for (QWidget* w : top->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

void press(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QCoreApplication::sendEvent(w, &up);
}

} // namespace

int main(int argc, char** argv) {
    qv::startBeforeApplication();
    SingleInstance instance;
    QApplication app(argc, argv);
    if (!instance.claim())
        return 1;
    qv::prepareApplication();
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
    enum { onPage, mapAsked, settling } stage = onPage;
    QTimer poll;
    QElapsedTimer since;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stage == onPage) {
            if (QWidget* toggle = shownChild(window.get(), "mapToggleButton")) {
                press(toggle);
                stage = mapAsked;
            }
        } else if (stage == mapAsked) {
            if (shownChild(window.get(), "accessMap") && window->width() >= 1200) {
                stage = settling;
                since.start();
            }
        } else if (since.elapsed() >= kSettleMs) {
            poll.stop();
            // The largest pixel buffers, for --where.
            if (const QBackingStore* store = window->backingStore())
                std::printf("buffer backing-store %lld\n",
                            static_cast<long long>(store->size().width()) * store->size().height() *
                                4 *
                                qRound(window->devicePixelRatioF() * window->devicePixelRatioF()));
            if (const auto* map = qobject_cast<const QVMap*>(shownChild(window.get(), "accessMap")))
                std::printf("buffer map-layer %lld\n",
                            static_cast<long long>(map->outline().layerBytes()));
            std::printf("settled %dx%d\n", window->width(), window->height());
            std::fflush(stdout);
        }
    });
    poll.start(20);
    return app.exec();
}
