#include "app/components/accessibility/announcement.h"

#include <QLabel>

#include "app/components/accessibility/kit_accessible.h"

namespace qv::a11y {

namespace {

// What tests and the log of a long session may look back on.
constexpr qsizetype kKept = 64;

class Announcement : public QWidget {
public:
    explicit Announcement(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("announcement"));
        Traits& a11y = traits(this);
        a11y.role = QAccessible::Notification;
        a11y.name = [this] { return text_; };
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        hide();
    }

    void say(const QString& text) {
        text_ = text;
        said_.append(text);
        if (said_.size() > kKept)
            said_.removeFirst();
        // Shown anew, so that the screen reader hears a notification showing; it stays, with the
        // last text, for a screen reader's review.
        hide();
        lower();
        show();
    }
    const QStringList& said() const { return said_; }

private:
    QString text_;
    QStringList said_;
};

Announcement* announcementOf(const QWidget* window) {
    return window ? window->findChild<Announcement*>(QStringLiteral("announcement"),
                                                     Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

void announce(QWidget* from, const QString& text) {
    if (!from || text.trimmed().isEmpty())
        return;
    QWidget* window = from->window();
    Announcement* a = announcementOf(window);
    if (!a)
        a = new Announcement(window);
    a->say(text);
}

QStringList announced(const QWidget* window) {
    const Announcement* a = announcementOf(window);
    return a ? a->said() : QStringList();
}

void setSpokenText(QWidget* label, const QString& text) {
    auto* l = qobject_cast<QLabel*>(label);
    if (!l || l->text() == text)
        return;
    const bool replaces = !l->text().isEmpty();
    l->setText(text);
    if (replaces && l->isVisible())
        announce(l, text);
}

} // namespace qv::a11y
