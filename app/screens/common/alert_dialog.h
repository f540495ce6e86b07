#pragma once
// An alert dialog: an optional title, a short plain text and a row of actions under it, to the
// right. Texts are read again when the language changes.

#include <functional>
#include <optional>

#include <QList>
#include <QString>

class QVModal;
class QWidget;

namespace qv {

struct AlertAction {
    QString objectName;
    std::function<QString()> label;
    bool raised = false; // a filled button, else a text button
    std::optional<char16_t> icon;
    // Runs after the dialog has started to close; empty: the action only closes it.
    std::function<void()> onPressed;
};

struct AlertSpec {
    QString objectName;
    std::function<QString()> title; // empty or giving "": no title row
    std::function<QString()> text;
    QList<AlertAction> actions;
    bool dismissable = true; // a click outside or Escape closes it
};

// Opens the alert in the window of `caller`; nullptr when that window has no dialog host.
QVModal* showAlertDialog(QWidget* caller, AlertSpec spec);

} // namespace qv
