#pragma once
// The details of one organisation service in a dialog: its name, organisation, own state (online
// or not, not its route's) and local address, as selectable plain text. No buttons; a tap
// outside closes it.

#include "models/tenant_access.h"

class PellatineServicesProvider;
class QVModal;
class QWidget;

// Opens the dialog in the dialog host of `parent`'s window (objectName "serviceInfoDialog") and
// returns at once; nullptr when the window has none. While open, it follows the service's entry
// in the holder and the language.
QVModal* showServiceInfoDialog(QWidget* parent, PellatineServicesProvider& services,
                               QuorvaneTenantAccess access);
