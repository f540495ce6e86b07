#pragma once
// The pieces both audit-log tabs share: the tool bar strip, the folder row, the loading, error
// and empty views, the coloured notice bars and the hand-over of an export document.

#include <functional>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/utils/shell_ports.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVButton;
class QVTable;
struct QVColumnWidth;
class QVElidedLabel;
class QVIconButton;

namespace logs {

inline constexpr QRgb kToolbarBackground = 0xFFF5F6F8;
inline constexpr QRgb kRuleColor = 0xFFE0E2E8;
inline constexpr QRgb kPrimary = 0xFF297DC8;
inline constexpr QRgb kRed = 0xFFE53935;
inline constexpr QRgb kOrange = 0xFFFB8C00;
inline constexpr QRgb kGreen = 0xFF43A047;
inline constexpr QRgb kTeal = 0xFF00897B;
inline constexpr QRgb kPurple = 0xFF8E24AA;
inline constexpr QRgb kSuccessBar = 0xFF2E7D32;
inline constexpr QRgb kFailureBar = 0xFFC62828;

// The light grey strip across the top of a tab, with a line under it.
class Toolbar : public QWidget {
public:
    explicit Toolbar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A navy icon button of a tool bar.
QVIconButton* toolButton(char16_t glyph, const QString& name, std::function<void()> onPressed,
                         QWidget* parent);
// A frameless area that scrolls `content` up and down on whatever lies under it; on the bus,
// read-only text named as the dialog it is in.
QScrollArea* verticalScroll(QWidget* content, QWidget* parent);

// A thin vertical rule between groups of a tool bar.
QWidget* verticalRule(QWidget* parent);

// One of the three totals at the end of a tab's tool bar.
struct TotalSpec {
    const char* name;
    int weight;
    QRgb color;
};
// The end of a tab's tool bar: three totals, a rule, the export and the reload button.
struct BarEnd {
    QLabel* totals[3];
    QWidget* rule;
    QVIconButton* exportButton;
    QVIconButton* reload;
};
// A tool bar's row: the folder and a rule first; the caller adds its own controls, then the end.
QHBoxLayout* barRow(QWidget* bar, QWidget* folder);
// Builds the end of the bar and adds it to `row` after a stretch.
BarEnd addBarEnd(QWidget* bar, QHBoxLayout* row, const TotalSpec (&totals)[3],
                 const char* exportName, std::function<void()> onExport, const char* reloadName,
                 std::function<void()> onReload);

// A folder icon, the folder (monospaced, cut beyond 300 px, "No directory" when empty) and a
// pencil that asks the owner to change it.
class FolderRow : public QWidget {
public:
    FolderRow(std::function<void()> onEdit, QWidget* parent = nullptr);
    void setFolder(const QString& folder); // texts read here: call at every refresh
    QString shownText() const;

private:
    QVElidedLabel* path_;
    QVIconButton* edit_;
};

// A turning icon over an optional grey line, centred.
class LoadingView : public QWidget {
public:
    explicit LoadingView(QWidget* parent = nullptr);
    void setText(const QString& text);

private:
    QLabel* text_;
};

// A red error icon, a title, the error's text, an optional hint and "Retry", centred.
class ErrorView : public QWidget {
public:
    ErrorView(std::function<void()> onRetry, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& error, const QString& hint,
                  const QString& retry);

private:
    QLabel* title_;
    QLabel* error_;
    QLabel* hint_;
    QVButton* retry_;
};

// A grey inbox icon over a title and an optional grey line, centred.
class EmptyView : public QWidget {
public:
    explicit EmptyView(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);

private:
    QLabel* title_;
    QLabel* subtitle_;
};

// The body of a tab: the loading, error and empty views and the table (30 px in from the sides),
// one shown at a time. The table does not sort: header taps go to onHeaderTap, and the keyboard
// picks the `sortable` columns on the header. The headers' texts name them on the bus.
struct Body {
    QStackedWidget* stack = nullptr;
    LoadingView* loading = nullptr;
    ErrorView* error = nullptr;
    EmptyView* empty = nullptr;
    QWidget* tablePage = nullptr;
    QVTable* table = nullptr;
};
Body makeBody(QWidget* parent, std::function<void()> onRetry, const QList<QWidget*>& headers,
              const QMap<int, QVColumnWidth>& widths, std::function<void(int)> onHeaderTap,
              std::function<bool(int)> sortable);

// The window's notice bar in green (success) or red.
void showLogNotice(QWidget* page, const QString& text, bool success);

// The folder to send after the folder dialog's Save: the typed text trimmed, or none when it is
// empty or unchanged (nothing to do) or refused (the reason is shown in the red bar).
std::optional<QString> folderToSend(QWidget* page, const QString& typed, const QString& current);

// Gives the document to the installed document port; a failed write shows the red bar while the
// page is still there. A cancelled save shows nothing.
QCoro::Task<> deliverExport(QPointer<QWidget> page, qv::shell_ports::ExportDocument document);

} // namespace logs
