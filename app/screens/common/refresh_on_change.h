#pragma once
// However many changes a holder operation emits, a view redraws once, on the next turn of the
// event loop, from the widgets it already has: typed text, sort order, ticks and countdowns
// survive. A change of language is one more reason to redraw, so texts are read in the redraw.

#include <functional>
#include <utility>

#include <QObject>

#include "i18n/locale_settings.h"

namespace qv {

class RefreshOnChange : public QObject {
    Q_OBJECT
public:
    // Lives as a child of the view; the redraw never runs after the view is gone.
    RefreshOnChange(QObject* view, std::function<void()> refresh);

    // Any holder: every one has a changed() signal.
    template <class Holder> RefreshOnChange& watch(Holder& holder) {
        connect(&holder, &Holder::changed, this, &RefreshOnChange::schedule);
        return *this;
    }
    // The language applied by LocaleSettings, the same one again included.
    RefreshOnChange& watchLocale();

    // Asks for one redraw on the next turn of the event loop; asking again before it runs
    // changes nothing.
    void schedule();
    bool isPending() const { return pending_; }

    // The redraw helper of the view (a direct child), or nullptr.
    static RefreshOnChange* of(QObject* view);

private:
    std::function<void()> refresh_;
    bool pending_ = false;
};

} // namespace qv
