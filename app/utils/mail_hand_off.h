#pragma once
// The e-mail hand-off on the desktop: xdg-email, started with an argument list (never through a
// shell), opens the user's mail client with the draft filled in.

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/utils/shell_ports.h"

// --subject S --body B [--attach FILE]... RECIPIENT...
QStringList xdgEmailArguments(const qv::shell_ports::MailDraft& draft);
// True when xdg-email ran and reported success, or is still busy with the client after a while
// (some clients keep it waiting until their window closes). Never throws.
QCoro::Task<bool> xdgEmailHandOff(qv::shell_ports::MailDraft draft);
