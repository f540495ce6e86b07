#pragma once
// The gateway's data-source dialog: the sources the service reports, the chosen one highlighted,
// and whether router traffic is captured too. Every tap and tick is stored (and saved with the
// service) at once; Cancel and OK only close it.

class LumivossProvider;
class QVModal;
class QWidget;

// The rows made at a time of a long list: more than the dialog shows, and few enough that
// laying them out stays well inside a turn.
inline constexpr int kDataSourceRowsBatch = 40;

// Opens the dialog (objectName "dataSourceDialog") in the dialog host of `parent`'s window and
// returns at once; nullptr when the window has none. While open it follows the holder.
QVModal* showDataSourceDialog(QWidget* parent, LumivossProvider& lumivoss);
