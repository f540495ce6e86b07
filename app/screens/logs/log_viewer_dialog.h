#pragma once
// The log viewer: the local service's log in a read-only plain-text view that stays smooth with
// megabytes, scrolled to its end after each load, with copy, reload and the support mail link.
// A long log goes into the view a piece per turn of the event loop: its first lines show at once
// and the window stays live, whatever its length.

#include <chrono>
#include <cstdint>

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
    // The view holds all of the last log loaded.
    bool showsWholeLog() const { return shownUpTo_ == logText_.size(); }

    static constexpr std::chrono::milliseconds kScrollDelay{100};
    static constexpr std::chrono::milliseconds kScrollDuration{300};
    static constexpr std::chrono::milliseconds kCopiedFor{2000};
    // About 20 ms of the view's work on a busy machine.
    static constexpr qsizetype kPieceLength = 128 * 1024;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QCoro::Task<> fetchLogs();
    // The next piece of the log of load `load`, unless a later load has started.
    void showPiece(std::uint64_t load);
    // The view runs to the end of the log in frames on the program's clock; a timer the dialog
    // owns, so nothing waits on a dialog that has gone.
    void scrollToEnd();
    void scrollStep();
    void copyToClipboard();
    void sendEmail();

    LogsProvider& logs_;
    LogsState logsState_ = LogsState::loading;
    QString logText_;
    qsizetype shownUpTo_ = 0;
    std::uint64_t load_ = 0;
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
