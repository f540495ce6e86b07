#pragma once
// The gateway's data-source dialog: the sources the service reports, the chosen one highlighted,
// and whether router traffic is captured too. Every tap and tick is stored (and saved with the
// service) at once; Cancel and OK only close it.

class LumivossProvider;
class QVModal;
class QWidget;

// Opens the dialog (objectName "dataSourceDialog") in the dialog host of `parent`'s window and
// returns at once; nullptr when the window has none. While open it follows the holder.
QVModal* showDataSourceDialog(QWidget* parent, LumivossProvider& lumivoss);
