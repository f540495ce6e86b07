#pragma once
// The gallery renders every control and screen into PNG files to be looked at. Each page file
// registers itself with QV_GALLERY_PAGE; the program runs every page once per language.

#include <functional>
#include <utility>
#include <vector>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace gallery {

class Context {
public:
    Context(QDir out, QString language) : out_(std::move(out)), language_(std::move(language)) {}
    // A context that writes no pictures but sweeps each window for controls a screen reader
    // cannot announce (see sweep.h).
    static Context sweeping(QString language);
    QString language() const { return language_; }
    bool german() const { return language_ == QLatin1String("de"); }
    // The English or the German text, by the language being rendered.
    QString tr(const char* en, const char* de) const;
    // Shows the widget as a window of the given size (its own size when empty), lets it settle,
    // writes "<name>.png" and deletes the widget.
    void shot(const QString& name, QWidget* widget, QSize size = {});
    // As shot(), but keeps the widget (for a second picture after a change).
    void snap(const QString& name, QWidget* widget);
    int written() const { return written_; }

    struct Swept {
        QString state;
        QStringList offenders;
    };
    // The states swept since the last call, in order; clears them.
    std::vector<Swept> takeSwept() { return std::exchange(swept_, {}); }

private:
    QDir out_;
    QString language_;
    int written_ = 0;
    bool sweep_ = false;
    std::vector<Swept> swept_;
};

using Page = std::function<void(Context&)>;
bool registerPage(const char* name, Page page);
const std::vector<std::pair<QString, Page>>& pages();

// A padded white sheet with a caption above each sample, for pages of small controls.
class Sheet : public QWidget {
public:
    explicit Sheet(int columns = 3);
    // Adds a sample with a caption; the sheet takes ownership.
    void add(const QString& caption, QWidget* sample);

private:
    int columns_;
    int count_ = 0;
};

// Lets the event loop run for a moment (async first answers, layouts).
void settle(int rounds = 5);
// Lets the event loop run until `done` holds, for at most `limitMs` of real time (a page's first
// answers from the service in process take a few turns and timers); false if it never held.
bool settleUntil(const std::function<bool()>& done, int limitMs = 5000);

} // namespace gallery

#define QV_GALLERY_CAT2(a, b) a##b
#define QV_GALLERY_CAT(a, b) QV_GALLERY_CAT2(a, b)
#define QV_GALLERY_PAGE(name, fn)                                                                  \
    static const bool QV_GALLERY_CAT(qv_gallery_page_, __LINE__) = gallery::registerPage(name, fn)
