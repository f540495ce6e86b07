/*
 * Runs widgets through one funnel, snap(), which either saves them as PNG files or, in a sweeping
 * context, collects what sweepWindow() reports. Page functions register themselves during static
 * initialisation; pages() hands them out, and each gets a Context, builds its widgets and passes
 * them to shot() or snap(). Sheet puts many small samples into one picture.
 */
#include "tools/gallery/gallery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "tools/gallery/sweep.h"

namespace gallery {

QString Context::tr(const char* en, const char* de) const {
    return QString::fromUtf8(german() ? de : en);
}

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

bool settleUntil(const std::function<bool()>& done, int limitMs) {
    const QDeadlineTimer limit(limitMs);
    while (!done()) {
        // done() is asked before the clock, so a condition that comes true at the last moment
        // still counts.
        if (limit.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    settle();
    return true;
}

Context Context::sweeping(QString language) {
    Context c({}, std::move(language));
    c.sweep_ = true;
    return c;
}

void Context::snap(const QString& name, QWidget* widget) {
    settle();
    if (sweep_) {
        // Returns before out_ is used, since a sweeping context has no output directory; written_
        // stays 0.
        swept_.push_back({name, sweepWindow(widget->window())});
        return;
    }
    const QImage img = widget->grab().toImage();
    const QString path = out_.filePath(name + QStringLiteral(".png"));
    if (img.save(path))
        ++written_;
    else
        qWarning("could not write %s", qPrintable(path));
}

void Context::shot(const QString& name, QWidget* widget, QSize size) {
    widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    if (size.isValid())
        widget->resize(size);
    else
        widget->adjustSize();
    widget->show();
    snap(name, widget);
    // The caller's pointer is dead from here on, in a sweep as well.
    delete widget;
}

namespace {
std::vector<std::pair<QString, Page>>& registry() {
    // A local static is built on first use, so pages can register from other files' static
    // initialisers in whatever order those run.
    static std::vector<std::pair<QString, Page>> r;
    return r;
}
} // namespace

bool registerPage(const char* name, Page page) {
    registry().emplace_back(QString::fromUtf8(name), std::move(page));
    return true;
}

const std::vector<std::pair<QString, Page>>& pages() {
    return registry();
}

Sheet::Sheet(int columns) : columns_(columns) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(10);
}

void Sheet::add(const QString& caption, QWidget* sample) {
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* cell = new QWidget(this);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    auto* label = new QLabel(caption, cell);
    label->setTextFormat(Qt::PlainText);
    label->setFont(qv::theme::manrope(11, 500));
    qv::setTextColor(label, QColor(0xFF888888));
    column->addWidget(label);
    sample->setParent(cell);
    column->addWidget(sample, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    // Fills row by row: with 3 columns the fifth sample (count_ 4) lands in row 1, column 1.
    grid->addWidget(cell, count_ / columns_, count_ % columns_, Qt::AlignLeft | Qt::AlignTop);
    ++count_;
}

} // namespace gallery
