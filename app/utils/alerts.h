#pragma once
// The one way the state holders show a transient message: a notice bar with an "OK" action,
// replacing the one shown now. The bar is window-wide, so no caller context is needed.

#include <QString>

void showAlert(const QString& message);
// "Please firstly disconnect": an option of a running route cannot be changed.
void showAlertCannotChangeData();
