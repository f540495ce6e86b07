#pragma once
// The log viewer: the local service's log in a read-only plain-text view that stays smooth with
// megabytes, scrolled to its end after each load, with copy, reload and the support mail link.

#include <chrono>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "runtime/scheduler.h"

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVButton;
class QVIconButton;
class LogsProvider;
class QVModal;

enum class LogsState { loading, loaded, error };

class LogViewerDialog : public QWidget {
    Q_OBJECT
public:
    explicit LogViewerDialog(LogsProvider& logs, QWidget* parent = nullptr);

    LogsState state() const { return logsState_; }
    QPlainTextEdit* logView() const { return view_; }
    bool isCopied() const { return copied_; }

    static constexpr std::chrono::milliseconds kScrollDelay{100};
    static constexpr std::chrono::milliseconds kScrollDuration{300};
    static constexpr std::chrono::milliseconds kCopiedFor{2000};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<> fetchLogs();
    // The view runs to the end of the log in frames on the program's clock; a timer the dialog
    // owns, so nothing waits on a dialog that has gone.
    void scrollToEnd();
    void scrollStep();
    void copyToClipboard();
    void sendEmail();

    LogsProvider& logs_;
    LogsState logsState_ = LogsState::loading;
    QString logText_;
    QString platform_;
    QString errorText_;
    bool copied_ = false;
    bool loadStarted_ = false;
    qv::Timer scroll_;
    int scrollFrom_ = 0;
    int scrollFrame_ = 0;

    QWidget* tools_;
    QVIconButton* copy_;
    QVIconButton* reload_;
    QStackedWidget* stack_;
    QLabel* loadingText_;
    QPlainTextEdit* view_;
    QLabel* errorTitle_;
    QLabel* errorLabel_;
    QWidget* sendBox_;
    QVButton* send_;
};

// Opens the viewer over the caller's window ("logViewerDialog") and starts the first load.
QVModal* showLogsDialog(QWidget* caller);
