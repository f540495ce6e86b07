// The baseline of the start-up bench: a Qt Widgets program that shows a 600 x 720 window with one
// label, says "painted" on its standard output once the label has been painted, and ends (with
// --stay it keeps running, for the memory bench to read its resident size).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QObject* watched, bool stay) : watched_(watched), stay_(stay) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After this paint has reached the window.
            QMetaObject::invokeMethod(
                qApp,
                [stay = stay_] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    if (!stay)
                        std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QObject* watched_;
    bool stay_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Quorvane ZEBN"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    FirstPaint probe(label, argc > 1 && std::strcmp(argv[1], "--stay") == 0);
    label->installEventFilter(&probe);
    window.resize(600, 720);
    window.show();
    return app.exec();
}
