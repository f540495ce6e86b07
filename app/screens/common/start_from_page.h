#pragma once
// Starting a holder operation from a view without waiting for it: what escapes the operation is
// logged and, while the view is still there, shown as "Unknown error, please try again."; a lost
// link is left to the crash handling. The view redraws once the operation has ended.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

void startFromPage(QObject* page, QCoro::Task<> task, QString what);

} // namespace qv
