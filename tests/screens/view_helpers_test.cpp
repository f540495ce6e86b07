// The two helpers every view uses: one redraw per turn of the event loop however many changes
// arrive (and none after the view is gone), and an operation started from a view whose escaping
// failure is shown once, never for a lost link, and never after the view is gone.
#include "app/providers/global_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/start_from_page.h"
#include "shared/link_lost_error.h"
#include "tests/support/screen_fixture.h"

namespace {

class ViewHelpers : public qvtest::ScreenTest {
protected:
    // A view that counts its redraws.
    struct CountingView {
        explicit CountingView(QWidget* parent) : widget(new QWidget(parent)) {
            refresh = new qv::RefreshOnChange(widget, [this] { ++redraws; });
        }
        QWidget* widget;
        qv::RefreshOnChange* refresh;
        int redraws = 0;
    };
};

QCoro::Task<> failingWith(std::exception_ptr error) {
    co_await qv::sleepFor(std::chrono::milliseconds(10));
    std::rethrow_exception(error);
}

} // namespace

TEST_F(ViewHelpers, ManyChangesInOneTurnRedrawOnce) {
    QWidget* host = show(new QWidget);
    CountingView view(host);
    GlobalProvider& global = get<GlobalProvider>();
    view.refresh->watch(global).watchLocale();
    for (int i = 0; i < 5; ++i)
        global.notify();
    LocaleSettings::instance().setLocaleRaw(u"en"); // the same language again counts as well
    EXPECT_EQ(view.redraws, 0);                     // nothing inside the emitting call
    qvtest::pumpEvents();
    EXPECT_EQ(view.redraws, 1);
    global.notify();
    qvtest::pumpEvents();
    EXPECT_EQ(view.redraws, 2);

    global.notify();
    delete view.widget; // gone before the turn ends: nothing runs
    qvtest::pumpEvents();
    EXPECT_EQ(view.redraws, 2);
}

TEST_F(ViewHelpers, AnOperationStartedFromAViewShowsWhatEscapesIt) {
    QWidget* host = show(new QWidget);
    const struct {
        const char* name;
        std::exception_ptr error;
        bool keepView;
        const char* notice;
    } rows[] = {
        {"escaping_error", std::make_exception_ptr(std::runtime_error("boom")), true,
         "Unknown error, please try again."},
        {"lost_link", std::make_exception_ptr(LinkLostError()), true, ""},
        {"view_gone", std::make_exception_ptr(std::runtime_error("boom")), false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        find<QVNoticeBar>(QStringLiteral("QVNoticeBar"))->hideNotice();
        CountingView view(host);
        qv::startFromPage(view.widget, failingWith(row.error), QStringLiteral("test"));
        if (!row.keepView)
            delete view.widget;
        advance(std::chrono::milliseconds(10));
        EXPECT_EQ(lastNotice(), row.notice);
        if (row.keepView) {
            EXPECT_EQ(view.redraws, 1); // the view redraws once the operation has ended
            delete view.widget;
        }
    }
}
