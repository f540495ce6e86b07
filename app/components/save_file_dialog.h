#pragma once
// The document sink of the desktop: a save dialog offers the document's name in the downloads
// folder, asks before replacing a file, and the chosen file is written atomically.

#include <QPointer>
#include <QWidget>

#include "app/utils/shell_ports.h"

// The port, with dialogs that belong to `window`.
qv::shell_ports::Documents saveFileDialogSink(QWidget* window);
