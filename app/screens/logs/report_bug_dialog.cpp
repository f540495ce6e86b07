/*
 * Asks the user to confirm, then gathers today's log files and the program's version into a mail
 * draft and offers it to the mail port. One coroutine does this in order and stops with a line in
 * the program's log when gathering fails or finds no file. A draft that is not taken leads to a
 * second dialog, provided the window is still there.
 */
#include "app/screens/logs/report_bug_dialog.h"

#include <QFileInfo>
#include <QSysInfo>

#include "app/components/qv_icon.h"
#include "app/desktop/log_rotation.h"
#include "app/screens/common/alert_dialog.h"
#include "app/utils/shell_ports.h"
#include "app/utils/support_mail.h"
#include "config/config.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"

// A null caller gives a null position. The report is still tried then, but its failure dialog is
// left out.
QVModal* showReportBugDialog(QWidget* caller) {
    // The failure dialog belongs to the main window, which outlives this dialog.
    const QPointer<QWidget> position(caller ? caller->window() : nullptr);
    qv::AlertSpec spec;
    spec.objectName = QStringLiteral("reportBugDialog");
    spec.text = [] {
        return t().report_a_bug.by_clicking_send_email_we_will_automatically_redirect_y();
    };
    // Has no handler: cancelling does nothing beyond the dialog's own handling of the button.
    qv::AlertAction cancel;
    cancel.objectName = QStringLiteral("reportCancel");
    cancel.label = [] { return t().common.cancel(); };
    qv::AlertAction send;
    send.objectName = QStringLiteral("reportSendEmail");
    send.label = [] { return t().report_a_bug.send_email(); };
    send.raised = true;
    send.icon = MaterialIcon::send;
    send.onPressed = [position] {
        qv::spawn(shareLogFile(position), QStringLiteral("report e-mail"));
    };
    spec.actions = {cancel, send};
    return qv::showAlertDialog(caller, std::move(spec));
}

// The pointer is taken by value and read again only after the last wait, since the window can
// close in the meantime.
QCoro::Task<> shareLogFile(QPointer<QWidget> position) {
    QStringList files;
    QString version;
    try {
        auto listing = LogRotation::fetchTodaysLogFilePath();
        const QStringList today = co_await std::move(listing);
        auto reading = support_mail::fetchCurrentVersion();
        version = co_await std::move(reading);
        // The files are chosen by the local date, read after both waits. Absolute paths keep the
        // attachments independent of this program's working directory, which the mail client need
        // not share.
        for (const QString& path :
             support_mail::reportFiles(today, qv::scheduler().now().toLocalTime().date()))
            files.append(QFileInfo(path).absoluteFilePath());
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("No report e-mail: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (files.isEmpty()) {
        logger().info(QStringLiteral("No report e-mail: no log file of today"));
        co_return;
    }
    qv::shell_ports::MailDraft draft;
    draft.subject = t().report_a_bug.log_file_report();
    draft.body = support_mail::reportBody(QSysInfo::kernelType(), version);
    draft.recipients = {QString::fromLatin1(Config::SUPPORT_EMAIL)};
    draft.attachments = files;
    // Stays false when compose() throws, so a refusal and an exception both end in the same
    // dialog; the exception is also logged.
    bool taken = false;
    try {
        auto handing = qv::shell_ports::mail().compose(std::move(draft));
        taken = co_await std::move(handing);
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("The report e-mail was not handed over: ") +
                         QString::fromUtf8(e.what()));
    }
    if (!taken && position)
        showNoEmailAppFound(position);
}

// Purely a message: its single button carries no action.
QVModal* showNoEmailAppFound(QWidget* position) {
    qv::AlertSpec spec;
    spec.objectName = QStringLiteral("noEmailAppDialog");
    spec.title = [] { return t().report_a_bug.no_email_app_found(); };
    spec.text = [] {
        return t().report_a_bug.we_couldnt_find_any_email_app_on_your_device_please_ins();
    };
    qv::AlertAction ok;
    ok.objectName = QStringLiteral("noEmailAppOk");
    ok.label = [] { return t().common.ok(); };
    spec.actions = {ok};
    return qv::showAlertDialog(position, std::move(spec));
}
