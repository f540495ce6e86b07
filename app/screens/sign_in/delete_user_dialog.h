#pragma once
// "Confirm Delete" for one local web user: Cancel, or the red Delete that closes it and hands
// the choice to the opener.

#include <functional>

#include <QString>

class QVModal;
class QWidget;

QVModal* showDeleteUserDialog(QWidget* caller, const QString& username,
                              std::function<void()> onDelete);
