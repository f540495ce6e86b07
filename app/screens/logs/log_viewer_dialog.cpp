/*
 * Shows the service's log on a stack of three pages, picked by one state value, with the tool row
 * and the mail button visible only while a log is loaded. The first show event starts a load,
 * which fetches the text and feeds it to the view in queued pieces; after the last piece a timer
 * runs the view down to its end. A counter of loads cuts off the pieces of an earlier text.
 * Widgets take their texts, visibility and page from the fields in one refresh, so code that
 * changes such a field has to call it afterwards.
 */
#include "app/screens/logs/log_viewer_dialog.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/logs_provider.h"
#include "app/providers/support/registry.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/support_mail.h"
#include "app/utils/text_pieces.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"

using namespace qv::theme;

namespace {

constexpr int kBodyWidth = 316;
constexpr int kBodyHeight = 381;
constexpr int kSideMargin = 10;
constexpr QRgb kLogBackground = 0xFFF5F6F8;
constexpr QRgb kLogBorder = 0xFFD0D4DC;
constexpr QRgb kCheckGreen = 0xFF43A047;
constexpr QRgb kErrorRed = 0xFFE53935;
constexpr std::chrono::milliseconds kFrame{16};

} // namespace

// Builds the widgets once and loads nothing yet. Translated texts are left out here: the refresh
// at the end writes them, and the locale watch repeats it when the language changes.
LogViewerDialog::LogViewerDialog(LogsProvider& logs, QWidget* parent)
    : QWidget(parent), logs_(logs) {
    setObjectName(QStringLiteral("logsDialogContent"));
    // The side margins lie inside the fixed size: 316 + 2 * 10 gives 336 px, of which the column
    // keeps 316 for its content.
    setFixedSize(kBodyWidth + 2 * kSideMargin, kBodyHeight);

    tools_ = new QWidget(this);
    copy_ = new QVIconButton(
        MaterialIcon::contentCopy, 20, QColor(kNavy), [this] { copyToClipboard(); }, tools_, 28);
    copy_->setObjectName(QStringLiteral("logCopyButton"));
    reload_ = new QVIconButton(
        MaterialIcon::refresh, 20, QColor(kNavy),
        [this] { qv::spawn(fetchLogs(), QStringLiteral("log reload")); }, tools_, 28);
    reload_->setObjectName(QStringLiteral("logReloadButton"));
    auto* toolRow = new QHBoxLayout(tools_);
    toolRow->setContentsMargins(0, 0, 0, 8);
    toolRow->setSpacing(12);
    toolRow->addStretch(1);
    toolRow->addWidget(copy_);
    toolRow->addWidget(reload_);

    stack_ = new QStackedWidget(this);
    auto* loading = new QWidget(stack_);
    loading->setObjectName(QStringLiteral("logLoadingView"));
    auto* loadingCol = new QVBoxLayout(loading);
    loadingCol->addStretch(1);
    loadingCol->addWidget(new QVLoadingIcon(32, QColor(kCyan), loading), 0, Qt::AlignHCenter);
    loadingCol->addSpacing(16);
    loadingText_ = qv::styledLabel(manropeStyle(14), loading, qv::Wrap::words, Qt::AlignCenter);
    loadingCol->addWidget(loadingText_);
    loadingCol->addStretch(1);

    view_ = new QPlainTextEdit(stack_);
    view_->setObjectName(QStringLiteral("logView"));
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long lines wrap: the box scrolls up and down only.
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pieces are inserted as document edits; with undo on, the document would also keep a
    // history of them.
    view_->setUndoRedoEnabled(false);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    view_->setFont(mono);
    view_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2;"
                       " border: 1px solid %3; border-radius: 8px;"
                       " padding: 12px; }")
            .arg(QColor(kLogBackground).name(), QColor(kNavy).name(), QColor(kLogBorder).name()));

    auto* error = new QWidget(stack_);
    error->setObjectName(QStringLiteral("logErrorView"));
    auto* errorCol = new QVBoxLayout(error);
    errorCol->setContentsMargins(24, 0, 24, 0);
    errorCol->addStretch(1);
    errorCol->addWidget(new QVIcon(MaterialIcon::error, 48, QColor(kErrorRed), error), 0,
                        Qt::AlignHCenter);
    errorCol->addSpacing(8);
    errorTitle_ =
        qv::styledLabel(manropeStyle(16, 600, kErrorRed), error, qv::Wrap::words, Qt::AlignCenter);
    errorTitle_->setObjectName(QStringLiteral("logErrorTitle"));
    errorCol->addWidget(errorTitle_);
    errorCol->addSpacing(8);
    errorLabel_ = qv::styledLabel(manropeStyle(12), error, qv::Wrap::words, Qt::AlignCenter);
    errorLabel_->setObjectName(QStringLiteral("logErrorText"));
    errorCol->addWidget(errorLabel_);
    errorCol->addStretch(1);

    // The pages go in by the order of LogsState: loading is 0, the text 1, the error 2. refresh()
    // uses the state's number as the page index, so the enum and these three lines must change
    // together.
    stack_->addWidget(loading);
    stack_->addWidget(view_);
    stack_->addWidget(error);

    sendBox_ = new QWidget(this);
    // The same figures as the margins and the button below: 16 above, 44 for the button and 8
    // under it, 68 px in all.
    sendBox_->setFixedHeight(16 + 44 + 8);
    QVButtonParams send;
    send.width = qv::kFill;
    send.height = 44;
    send.type = QVButtonType::primary;
    send.icon = MaterialIcon::mailOutline;
    send.onPressed = [this] { sendEmail(); };
    send_ = new QVButton(std::move(send), sendBox_);
    send_->setObjectName(QStringLiteral("logSendEmailButton"));
    auto* sendCol = new QVBoxLayout(sendBox_);
    sendCol->setContentsMargins(0, 16, 0, 8);
    sendCol->addWidget(send_);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    col->setSpacing(0);
    col->addWidget(tools_);
    col->addWidget(stack_, 1);
    col->addWidget(sendBox_);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
    refresh();
}

// Safe to repeat at any time after construction, as it only copies the fields into the widgets. It
// neither loads nor touches the log text in the view.
void LogViewerDialog::refresh() {
    const bool loaded = logsState_ == LogsState::loaded;
    qv::setShown(tools_, loaded);
    qv::setShown(sendBox_, loaded);
    copy_->setGlyph(copied_ ? MaterialIcon::check : MaterialIcon::contentCopy);
    copy_->setColor(QColor(copied_ ? kCheckGreen : kNavy));
    copy_->setToolTip(copied_ ? t().report_a_bug.copied() : t().common.copy_to_clipboard());
    reload_->setToolTip(t().report_a_bug.reload());
    send_->setLabel(t().report_a_bug.send_email());
    loadingText_->setText(t().common.loading());
    qv::nameControl(view_, t().app.application_logs());
    errorTitle_->setText(t().common.error());
    errorLabel_->setText(errorText_);
    stack_->setCurrentIndex(static_cast<int>(logsState_));
}

// A widget can be shown more than once; the exchange returns the old flag, so only the first show
// finds false and loads. Later loads come from the reload button.
void LogViewerDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(loadStarted_, true))
        qv::spawn(fetchLogs(), QStringLiteral("log load"));
}

// Runs as a detached task, so the dialog can be destroyed during a wait; the weak pointer tells
// whether the fields may still be written.
QCoro::Task<> LogViewerDialog::fetchLogs() {
    const QPointer<LogViewerDialog> self(this);
    // The state stays as it is while loading: a reload keeps the old text until the new one.
    try {
        // The version's value is not used here, but its failure is: an exception from this wait
        // leads to the error page just as one from the log request does.
        auto version = support_mail::fetchCurrentVersion();
        co_await std::move(version);
        auto asking = logs_.getServiceLog();
        const ServiceLog log = co_await std::move(asking);
        if (!self)
            co_return;
        logText_ = log.content;
        platform_ = log.platform;
        logsState_ = LogsState::loaded;
        // The order matters: pieces are appended to the document from shownUpTo_ on, so the view
        // must be empty and the count 0 before the first one. The new load number makes a piece
        // still queued for the old text return without inserting.
        view_->clear();
        shownUpTo_ = 0;
        showPiece(++load_);
        refresh();
    } catch (...) {
        // Kept in a local first, since the field may be written only once the dialog is known to
        // exist.
        const QString text = qv::describe(std::current_exception());
        if (!self)
            co_return;
        errorText_ = text;
        logsState_ = LogsState::error;
        // The earlier log is not shown any more: its pieces stop.
        ++load_;
        refresh();
    }
}

// Appends one piece and queues the next. If the cuts fall exactly at the piece length, a log of
// 300,000 characters ends its pieces at 131,072, 262,144 and 300,000, so it takes three turns of
// the event loop. The end must lie past the start while text is left, or the queue would never
// finish, and must not pass the text's length, which sliced() requires.
void LogViewerDialog::showPiece(std::uint64_t load) {
    if (load != load_)
        return;
    const qsizetype end = textPieceEnd(logText_, shownUpTo_, kPieceLength);
    // Being read-only stops the user's typing, not a cursor on the document, so the text can be
    // added this way.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(logText_.sliced(shownUpTo_, end - shownUpTo_));
    shownUpTo_ = end;
    // The queued call has the dialog as its context, so Qt drops it when the dialog is destroyed
    // first. Only the last piece starts the scroll timer.
    if (shownUpTo_ < logText_.size())
        QMetaObject::invokeMethod(
            this, [this, load] { showPiece(load); }, Qt::QueuedConnection);
    else
        scroll_.start(kScrollDelay, [this] { scrollToEnd(); });
}

// Starts from wherever the view stands now and uses the same timer as the delay before it.
void LogViewerDialog::scrollToEnd() {
    scrollFrom_ = view_->verticalScrollBar()->value();
    scrollFrame_ = 0;
    scroll_.startPeriodic(kFrame, [this] { scrollStep(); });
}

// One frame of the run. 300 ms / 16 ms in whole numbers gives 18 frames. From 0 to an end at 1800,
// frame 9 has progress 0.5, which the curve turns into 0.875, so the bar stands at 1575; frame 18
// has progress 1 and lands on the end itself.
void LogViewerDialog::scrollStep() {
    static const QEasingCurve ease(QEasingCurve::OutCubic);
    const int frames = int(kScrollDuration / kFrame);
    ++scrollFrame_;
    QScrollBar* bar = view_->verticalScrollBar();
    // The end as laid out now: the view may still be laying out a long text.
    const int to = bar->maximum();
    bar->setValue(scrollFrom_ +
                  qRound((to - scrollFrom_) * ease.valueForProgress(qreal(scrollFrame_) / frames)));
    if (scrollFrame_ >= frames)
        scroll_.stop();
}

// Takes the stored text and not the view's, so the copy is complete even while pieces are still
// being added.
void LogViewerDialog::copyToClipboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(logText_);
    copied_ = true;
    refresh();
    // Every copy has its own wait: the first one clears the mark.
    const QPointer<LogViewerDialog> self(this);
    // The program's scheduler holds this call, not the dialog, hence the weak pointer. With copies
    // at 0 and 1.5 seconds the mark goes at 2.0, and the second call at 3.5 finds it already
    // cleared.
    qv::scheduler().singleShot(kCopiedFor, [self] {
        if (!self)
            return;
        self->copied_ = false;
        self->refresh();
    });
}

// The link is built before the task starts and passed by value, so the task keeps its own copy and
// needs nothing of the dialog. The platform is that of the last log loaded, which is why the
// button is hidden until there is one.
void LogViewerDialog::sendEmail() {
    // Nothing is shown when no application takes the link; the hand-off logs it.
    qv::spawn(
        [](QByteArray link) -> QCoro::Task<> {
            co_await support_mail::openMailLink(link);
        }(support_mail::mailLink(platform_, support_mail::currentVersion())),
        QStringLiteral("the support mail link"));
}

// Returns null, with nothing created, when the caller has no modal host.
QVModal* showLogsDialog(QWidget* caller) {
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    auto* modal =
        new QVModal(t().app.application_logs(), new LogViewerDialog(qv::get<LogsProvider>()));
    modal->setObjectName(QStringLiteral("logViewerDialog"));
    (new qv::RefreshOnChange(modal, [modal] {
        modal->setTitle(t().app.application_logs());
    }))->watchLocale();
    return host->open(modal);
}
