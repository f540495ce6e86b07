// The baseline of the start-up bench: a Qt Widgets program that shows a 600 x 720 window with one
// label, says "painted" on its standard output once the label has been painted, and ends.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QObject* watched) : watched_(watched) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After this paint has reached the window.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QObject* watched_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Quorvane ZEBN"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    FirstPaint probe(label);
    label->installEventFilter(&probe);
    window.resize(600, 720);
    window.show();
    return app.exec();
}
