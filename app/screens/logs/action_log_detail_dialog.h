#pragma once
// Everything one action log entry holds, in titled sections: when and by whom, the route's
// settings, its node constraint, the recorded route, the changes and the error. Only displays.

#include <functional>

#include <QWidget>

#include "models/action_log.h"

class QLabel;
class QVIconButton;
class QVModal;
class QVBoxLayout;

class ActionLogDetailDialog : public QWidget {
    Q_OBJECT
public:
    ActionLogDetailDialog(const ActionLog& entry, std::function<void()> onClose,
                          QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static constexpr int kWidth = 700;
    static constexpr int kMaxHeight = 700;

private:
    void addSection(QVBoxLayout* body, const QString& heading, QWidget* content);
    QWidget* rows(const std::vector<std::pair<QString, QString>>& rows);
    QWidget* constraintBox(const ActionLog& entry);
    QWidget* routeBox(const ActionLog& entry);
    QWidget* changesBlock(const ActionLog& entry);
    QWidget* errorBox(const QString& error);

    QWidget* content_;
};

// Opens the dialog for the entry over the caller's window.
QVModal* showActionLogDetails(QWidget* caller, const ActionLog& entry);
