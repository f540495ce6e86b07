#pragma once
// The second way to report a bug: a short confirmation whose "Send Email" hands an e-mail with
// today's log files attached to the user's mail client, and the dialog shown when no mail
// client takes it.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QVModal;

// Opens the report dialog ("reportBugDialog") over the caller's window.
QVModal* showReportBugDialog(QWidget* caller);
// Hands the report e-mail to the mail client. No file of today: nothing happens. When the
// hand-off fails and `position` still exists, "No Email App Found" opens over its window.
QCoro::Task<> shareLogFile(QPointer<QWidget> position);
// Opens the failure dialog ("noEmailAppDialog") over the window of `position`.
QVModal* showNoEmailAppFound(QWidget* position);
