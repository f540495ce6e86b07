// The baseline of the start-up bench: a Qt Widgets program that shows a 600 x 720 window with one
// label, says "painted" on its standard output once the label has been painted, and ends (with
// --stay it keeps running, for the memory bench to read its resident size).
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "bench/minimal/first_paint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Quorvane ZEBN"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    FirstPaint probe([label](const QObject* o) { return o == label; },
                     argc > 1 && std::strcmp(argv[1], "--stay") == 0);
    label->installEventFilter(&probe);
    window.resize(600, 720);
    window.show();
    return app.exec();
}
