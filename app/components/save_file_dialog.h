#pragma once
// The document sink of the desktop: a save dialog offers the document's name in the downloads
// folder, asks before replacing a file, and the chosen file is written atomically.

#include <QPointer>
#include <QWidget>

#include "app/utils/document_sink.h"

// A sink whose dialogs belong to `window`.
DocumentSink saveFileDialogSink(QWidget* window);
