// The log viewer against the simulated service: loaded and scrolled to the end, copy with its
// two-second mark, a reload that keeps the old text until the new one, the error view, an empty
// log, and the support mail link as it is handed to the desktop.
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/screens/logs/log_viewer_dialog.h"
#include "config/config.h"
#include "tests/support/link_openers.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;

class LogViewer : public qvtest::ScreenTest {
protected:
    void open() {
        link();
        show(new QWidget);
        showLogsDialog(window());
        settle();
    }
    LogViewerDialog* content() { return find<LogViewerDialog>("logsDialogContent"); }
    QPlainTextEdit* view() { return find<QPlainTextEdit>("logView"); }
    QScrollBar* bar() { return view()->verticalScrollBar(); }
    // The scroll runs 100 ms after the load, for 300 ms.
    void scrollDone() {
        advance(LogViewerDialog::kScrollDelay + LogViewerDialog::kScrollDuration + 50ms);
    }
    void setLog(const QString& text) {
        engine->overrideHandler("get_log", [text](qv::sim::SimEngine&, const Json&) {
            return qv::sim::SimReply::ok(
                Json{{"content", text.toStdString()}, {"platform", "linux"}});
        });
    }
    // Pumps one pass of the event loop at a time until the log is loaded: the view then holds
    // what the reply's own turn put in it.
    void releaseUntilLoaded() {
        engine->release("get_log");
        QDeadlineTimer deadline(10000);
        while (content()->state() != LogsState::loaded && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        ASSERT_EQ(content()->state(), LogsState::loaded);
    }
    static QString numberedLines(int n, const char* tag) {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("%1 line %2").arg(QLatin1String(tag)).arg(i);
        return lines.join('\n');
    }
};

TEST_F(LogViewer, LoadsTheLogAndScrollsToItsEnd) {
    setLog(numberedLines(400, "first"));
    open();
    EXPECT_EQ(textOf("logViewerDialog"), "Application Logs");
    EXPECT_EQ(content()->state(), LogsState::loaded);
    EXPECT_EQ(view()->toPlainText(), numberedLines(400, "first"));
    EXPECT_TRUE(view()->isReadOnly());
    EXPECT_TRUE(has("logCopyButton"));
    EXPECT_TRUE(has("logReloadButton"));
    EXPECT_EQ(textOf("logSendEmailButton"), "Send Email");
    ASSERT_GT(bar()->maximum(), 0);
    EXPECT_EQ(bar()->value(), 0);
    advance(LogViewerDialog::kScrollDelay);
    EXPECT_LT(bar()->value(), bar()->maximum()); // on its way
    scrollDone();
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

// A log of several pieces: its first lines are in the view in the reply's own turn, the rest
// comes turn by turn, and the view ends up holding what a plain text view given it would.
TEST_F(LogViewer, ALongLogShowsItsFirstLinesAtOnceAndTheRestTurnByTurn) {
    const QString log = numberedLines(60000, "long");
    ASSERT_GT(log.size(), 3 * LogViewerDialog::kPieceLength);
    setLog(log);
    engine->hold("get_log");
    open();
    releaseUntilLoaded();
    const QString first = view()->toPlainText();
    EXPECT_FALSE(content()->showsWholeLog());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_LE(first.size(), LogViewerDialog::kPieceLength);
    EXPECT_TRUE(first.endsWith(QLatin1Char('\n'))); // whole lines
    EXPECT_TRUE(log.startsWith(first));
    EXPECT_EQ(bar()->value(), 0);
    // Copy takes the whole log while the view holds only its first piece.
    QTest::mouseClick(find("logCopyButton"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    EXPECT_EQ(view()->toPlainText(), first);

    settle();
    EXPECT_TRUE(content()->showsWholeLog());
    QPlainTextEdit plain;
    plain.setPlainText(log);
    EXPECT_EQ(view()->toPlainText(), log);
    EXPECT_EQ(view()->document()->blockCount(), plain.document()->blockCount());
    scrollDone();
    EXPECT_EQ(bar()->value(), bar()->maximum());
    // Copy takes the whole log, whatever the view holds.
    click("logCopyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
}

TEST_F(LogViewer, AReloadWhileALongLogIsComingShowsOnlyTheNewOne) {
    setLog(numberedLines(60000, "old"));
    engine->hold("get_log");
    open();
    releaseUntilLoaded();
    ASSERT_FALSE(content()->showsWholeLog());
    setLog(numberedLines(20, "new"));
    click("logReloadButton");
    settle();
    EXPECT_TRUE(content()->showsWholeLog());
    EXPECT_EQ(view()->toPlainText(), numberedLines(20, "new"));
}

TEST_F(LogViewer, TheEndOfALastLineThatWrapsIsInView) {
    const QString last = QStringLiteral("[info] the last entry, ") + QString(30, u'x') +
                         QStringLiteral(" long enough to wrap over several lines ") +
                         QString(30, u'y') + QStringLiteral(" end");
    // Lines that wrap all the way: the view learns how many lines each takes only as it shows it.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("[debug] entry %1 of a log whose every line is long enough to wrap "
                                "in the viewer at least once")
                     .arg(i);
    setLog(lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + last);
    open();
    scrollDone();
    view()->viewport()->repaint(); // what the user sees: the shown lines laid out
    settle();
    QTextCursor end(view()->document());
    end.movePosition(QTextCursor::End);
    const QRect shown = view()->cursorRect(end);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), view()->viewport()->height()) << view()->viewport()->height();
    EXPECT_EQ(bar()->value(), bar()->maximum());
}

TEST_F(LogViewer, CopyPutsTheWholeLogOnTheClipboardWithATwoSecondMark) {
    setLog(numberedLines(50, "copy"));
    open();
    auto* copy = find<QVIconButton>("logCopyButton");
    EXPECT_EQ(copy->toolTip(), "Copy to clipboard");
    click("logCopyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), numberedLines(50, "copy"));
    EXPECT_EQ(copy->glyph(), MaterialIcon::check);
    EXPECT_EQ(copy->toolTip(), "Copied!");
    advance(1s);
    click("logCopyButton"); // a second copy does not stretch the first mark
    advance(1s);
    EXPECT_EQ(copy->glyph(), MaterialIcon::contentCopy);
    EXPECT_EQ(copy->toolTip(), "Copy to clipboard");
}

TEST_F(LogViewer, AReloadKeepsTheOldTextUntilTheNewOneArrives) {
    setLog(numberedLines(300, "old"));
    open();
    scrollDone();
    setLog(numberedLines(600, "new"));
    engine->hold("get_log");
    click("logReloadButton");
    EXPECT_EQ(content()->state(), LogsState::loaded);
    EXPECT_EQ(view()->toPlainText(), numberedLines(300, "old"));
    engine->release("get_log");
    settle();
    EXPECT_EQ(view()->toPlainText(), numberedLines(600, "new"));
    scrollDone();
    EXPECT_EQ(bar()->value(), bar()->maximum());

    // A reload that fails replaces the log by the error view, for good.
    engine->failWith("get_log", "sdk", Json{{"code", 1010}, {"message", "log unreadable"}});
    click("logReloadButton");
    EXPECT_EQ(content()->state(), LogsState::error);
    EXPECT_TRUE(has("logErrorView"));
    EXPECT_FALSE(has("logView"));
}

TEST_F(LogViewer, AnErrorShowsItsTextWithoutReloadOrSend) {
    engine->failWith("get_log", "sdk", Json{{"code", 1010}, {"message", "log unreadable"}});
    open();
    EXPECT_EQ(content()->state(), LogsState::error);
    EXPECT_EQ(textOf("logErrorTitle"), "Error");
    EXPECT_TRUE(textOf("logErrorText").contains("log unreadable")) << textOf("logErrorText");
    EXPECT_FALSE(has("logReloadButton"));
    EXPECT_FALSE(has("logCopyButton"));
    EXPECT_FALSE(has("logSendEmailButton"));
}

TEST_F(LogViewer, AnEmptyLogIsStillALoadedLog) {
    setLog(QString());
    open();
    EXPECT_EQ(content()->state(), LogsState::loaded);
    EXPECT_EQ(view()->toPlainText(), "");
    EXPECT_TRUE(has("logCopyButton"));
    EXPECT_TRUE(has("logReloadButton"));
    EXPECT_TRUE(has("logSendEmailButton"));
}

TEST_F(LogViewer, SendEmailHandsOverTheEncodedLinkAsBuilt) {
    engine->state().platformName = QStringLiteral("x&attach=/etc/passwd");
    open();
    QList<QByteArray> handed;
    qv::shell_ports::Links recorder;
    recorder.open = qvtest::answering([&handed](const QUrl& url) {
        handed << url.toEncoded();
        return false; // no mail client: nothing is shown
    });
    const qv::shell_ports::ScopedPort<qv::shell_ports::Links> recording(recorder);
    click("logSendEmailButton");
    ASSERT_EQ(handed.size(), 1);
    const QByteArray expected =
        QByteArrayLiteral("mailto:") + QByteArray(Config::SUPPORT_EMAIL) +
        "?subject=Report%20bug%20from%20ZEBN&body=List%20all%20steps%20to%20reproduce%20the%20"
        "bugs%3A%0A1.%20Open%20Quorvane%20ZEBN%20and%20login%0A2.%20...%0A3.%20...%0A%0A"
        "Environment%3A%20x%26attach%3D%2Fetc%2Fpasswd%0AQuorvane%20ZEBN%20version%3A%20" +
        QByteArray(Config::APP_VERSION) +
        "%0A%0APlease%20also%20paste%20the%20log%20below%20this%20line.%20Thank%20you.%0A%0A"
        "(Paste%20the%20log%20here)";
    EXPECT_EQ(handed.first(), expected);
    EXPECT_EQ(lastNotice(), "");
    EXPECT_TRUE(has("logViewerDialog"));
}

TEST_F(LogViewer, AnAnswerAfterTheViewerClosedChangesNothing) {
    engine->hold("get_log");
    open();
    QVModalHost::of(window())->closeAll();
    settle();
    engine->release("get_log");
    settle();
    EXPECT_FALSE(has("logViewerDialog"));
    EXPECT_EQ(lastNotice(), "");
}

} // namespace
