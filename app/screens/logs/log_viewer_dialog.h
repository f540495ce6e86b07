#pragma once
// The log viewer: the local service's log in a read-only plain-text view that stays smooth with
// megabytes, scrolled to its end after each load, with copy, reload and the support mail link.

#include <chrono>

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVButton;
class QVIconButton;
class QVModal;
class RPCClient;

enum class LogsState { loading, loaded, error };

class LogsDialogContent : public QWidget {
    Q_OBJECT
public:
    explicit LogsDialogContent(RPCClient& rpc, QWidget* parent = nullptr);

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
    QCoro::Task<> scrollToEnd();
    void copyToClipboard();
    void sendEmail();

    RPCClient& rpc_;
    LogsState logsState_ = LogsState::loading;
    QString logText_;
    QString platform_;
    QString errorText_;
    bool copied_ = false;
    bool loadStarted_ = false;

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
