#pragma once
// The confirmation before a platform rule is deleted.

#include <cstdint>

class PlatformAccessProvider;
class QVModal;
class QWidget;

// Opens it in the dialog host of `parent`'s window (nullptr when there is none). "Delete" starts
// the deletion of the rule and closes the dialog; "Cancel" only closes it.
QVModal* showConfirmDeleteDialog(QWidget* parent, PlatformAccessProvider& platform,
                                 std::int64_t key);
