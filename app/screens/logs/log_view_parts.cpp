/*
 * Supplies the pieces from which a log page is put together: the toolbar with its folder, totals
 * and buttons, and the stacked body with loading, error, empty and table pages. barRow() starts
 * the toolbar's layout and addBarEnd() completes the same row, so they are called in that order.
 * makeBody() creates the pages and returns pointers to them; the caller then chooses the page and
 * fills its texts. The last functions serve a page's actions: checking a typed folder, saving an
 * export and reporting failures.
 */
#include "app/screens/logs/log_view_parts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/qv_button.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "app/utils/log_folder.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

using namespace qv::theme;

namespace logs {

Toolbar::Toolbar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void Toolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(kToolbarBackground));
    // Drawn after the background, on the last pixel row: a bar 52 high gets its line at y = 51.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(kRuleColor));
}

// `name` becomes the object name only. The button gets no tooltip or spoken name here, so callers
// add what they need.
QVIconButton* toolButton(char16_t glyph, const QString& name, std::function<void()> onPressed,
                         QWidget* parent) {
    auto* b = new QVIconButton(glyph, 20, QColor(kNavy), std::move(onPressed), parent, 36);
    b->setObjectName(name);
    return b;
}

QScrollArea* verticalScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why the horizontal bar can be
    // switched off without cutting it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Must come after setWidget(), which turns the content's background filling on. Earlier, it
    // would be undone and the content would cover what lies behind.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Its texts take no focus, so the keyboard scrolls them here: a reader hears read-only text
    // named as its dialog.
    qv::a11y::Traits& a11y = qv::a11y::traits(scroll);
    a11y.role = QAccessible::EditableText;
    // Looked up on each query rather than once, since the scroll area may be placed in its dialog
    // after this function returns. The walk stops at the nearest modal that has an accessible
    // interface; outside a modal the name is empty.
    a11y.name = [scroll] {
        for (QWidget* w = scroll->parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<QVModal*>(w))
                if (QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(w))
                    return dialog->text(QAccessible::Name);
        return QString();
    };
    a11y.state = [](QAccessible::State& s) { s.readOnly = true; };
    return scroll;
}

QWidget* verticalRule(QWidget* parent) {
    auto* rule = new QWidget(parent);
    rule->setFixedSize(1, 24);
    // The line has no paint code: filling its background with the Window colour set below is what
    // makes it visible.
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, QColor(kRuleColor));
    rule->setPalette(pal);
    return rule;
}

// Lays out the left part of the bar and returns the row, still open at its right end for
// addBarEnd().
QHBoxLayout* barRow(QWidget* bar, QWidget* folder) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(folder);
    row->addWidget(verticalRule(bar));
    return row;
}

// The totals are taken as a reference to an array of three, so a list of another length does not
// compile. The labels are returned without text, for the caller to fill.
BarEnd addBarEnd(QWidget* bar, QHBoxLayout* row, const TotalSpec (&totals)[3],
                 const char* exportName, std::function<void()> onExport, const char* reloadName,
                 std::function<void()> onReload) {
    BarEnd end{};
    // Takes up the free width, so everything added after it sits at the right edge.
    row->addStretch(1);
    for (int i = 0; i < 3; ++i) {
        end.totals[i] = qv::styledLabel(manropeStyle(12, totals[i].weight, totals[i].color), bar,
                                        qv::Wrap::none);
        end.totals[i]->setObjectName(QString::fromLatin1(totals[i].name));
        row->addWidget(end.totals[i]);
    }
    end.rule = verticalRule(bar);
    end.exportButton = toolButton(MaterialIcon::fileDownload, QString::fromLatin1(exportName),
                                  std::move(onExport), bar);
    end.exportButton->setToolTip(t().accessibility.export_logs());
    end.reload = toolButton(MaterialIcon::refresh, QString::fromLatin1(reloadName),
                            std::move(onReload), bar);
    row->addWidget(end.rule);
    row->addWidget(end.exportButton);
    row->addWidget(end.reload);
    return end;
}

FolderRow::FolderRow(std::function<void()> onEdit, QWidget* parent)
    : QWidget(parent), path_(new QVElidedLabel(QString(), 1, this)),
      edit_(
          new QVIconButton(MaterialIcon::edit, 16, QColor(kPrimary), std::move(onEdit), this, 28)) {
    path_->setObjectName(QStringLiteral("logFolderPath"));
    edit_->setObjectName(QStringLiteral("changeLogPathButton"));
    qv::nameControl(edit_, t().audit_log.change_log_path());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    path_->setFont(mono);
    // A longer path is elided at this width; the tooltip set in setFolder() gives it in full.
    path_->setMaximumWidth(300);
    qv::setTextColor(path_, QColor(kNavy));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QVIcon(MaterialIcon::folder, 18, QColor(kGrey), this));
    row->addWidget(path_);
    row->addWidget(edit_);
}

void FolderRow::setFolder(const QString& folder) {
    // Only the visible text gets the fallback. The tooltip receives the folder itself, so with no
    // folder set there is no tooltip.
    const QString shown = folder.isEmpty() ? t().audit_log.no_directory() : folder;
    path_->setText(shown);
    path_->setToolTip(folder);
}

QString FolderRow::shownText() const {
    return path_->text();
}

LoadingView::LoadingView(QWidget* parent)
    : QWidget(parent), text_(qv::styledLabel(manropeStyle(13, 400, kGrey), this, qv::Wrap::none)) {
    auto* col = new QVBoxLayout(this);
    col->addStretch(1);
    col->addWidget(new QVLoadingIcon(36, QColor(kCyan), this), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    col->addWidget(text_, 0, Qt::AlignHCenter);
    col->addStretch(1);
    // Hidden until setText() brings a text, so the spinner stands alone at first.
    text_->hide();
}

void LoadingView::setText(const QString& text) {
    text_->setText(text);
    // An empty text hides the label again, which makes the call usable for both showing and
    // clearing it.
    qv::setShown(text_, !text.isEmpty());
}

ErrorView::ErrorView(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), title_(qv::styledLabel(manropeStyle(22, 700, kNavy), this, qv::Wrap::none)),
      error_(qv::styledLabel(manropeStyle(13, 400, kGrey), this, qv::Wrap::none)),
      hint_(qv::styledLabel(manropeStyle(13, 400, kGrey), this, qv::Wrap::none)),
      retry_(new QVButton(QVButtonParams{}, this)) {
    // Error messages can be long, so wrapping is switched on here, although the labels are created
    // without it.
    for (QLabel* l : {title_, error_, hint_}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    error_->setObjectName(QStringLiteral("loadErrorText"));
    retry_->setObjectName(QStringLiteral("retryButton"));
    QVButtonParams retry;
    retry.width = 140;
    retry.onPressed = std::move(onRetry);
    retry_->apply(std::move(retry));
    auto* col = new QVBoxLayout(this);
    col->addStretch(1);
    col->addWidget(new QVIcon(MaterialIcon::error, 48, QColor(kRed), this), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    // The texts take the whole width, which they centre themselves: a wrapped label placed by
    // alignment gets the height of its widest lines and loses the rest.
    col->addWidget(title_);
    col->addSpacing(8);
    col->addWidget(error_);
    col->addSpacing(4);
    col->addWidget(hint_);
    col->addSpacing(16);
    col->addWidget(retry_, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

void ErrorView::setTexts(const QString& title, const QString& error, const QString& hint,
                         const QString& retry) {
    title_->setText(title);
    error_->setText(error);
    hint_->setText(hint);
    // An empty hint gives up its place. The title and the error stay visible even when empty.
    qv::setShown(hint_, !hint.isEmpty());
    retry_->setLabel(retry);
}

EmptyView::EmptyView(QWidget* parent)
    : QWidget(parent), title_(qv::styledLabel(manropeStyle(22, 700, kNavy), this, qv::Wrap::none)),
      subtitle_(qv::styledLabel(manropeStyle(13, 400, kGrey), this, qv::Wrap::none)) {
    title_->setObjectName(QStringLiteral("emptyTitle"));
    auto* col = new QVBoxLayout(this);
    col->addStretch(1);
    col->addWidget(new QVIcon(MaterialIcon::inbox, 48, QColor(kGrey), this), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    col->addWidget(title_, 0, Qt::AlignHCenter);
    col->addSpacing(4);
    // These labels do not wrap, so placing them by alignment is fine here, unlike in ErrorView.
    col->addWidget(subtitle_, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

void EmptyView::setTexts(const QString& title, const QString& subtitle) {
    title_->setText(title);
    subtitle_->setText(subtitle);
    qv::setShown(subtitle_, !subtitle.isEmpty());
}

// The callbacks are moved into the widgets that use them. The caller keeps the returned pointers
// but not the ownership, which follows the parent given here.
Body makeBody(QWidget* parent, std::function<void()> onRetry, const QList<QWidget*>& headers,
              const QMap<int, QVColumnWidth>& widths, std::function<void(int)> onHeaderTap,
              std::function<bool(int)> sortable) {
    Body b;
    b.stack = new QStackedWidget(parent);
    b.loading = new LoadingView(b.stack);
    b.error = new ErrorView(std::move(onRetry), b.stack);
    b.empty = new EmptyView(b.stack);
    b.tablePage = new QWidget(b.stack);
    auto* box = new QVBoxLayout(b.tablePage);
    box->setContentsMargins(30, 16, 30, 16);
    b.table = new QVTable(widths, b.tablePage);
    // One empty text for each header, as the widgets set below show the titles.
    b.table->setHeaders(QStringList(headers.size(), QString()));
    for (int c = 0; c < headers.size(); ++c)
        b.table->setHeaderWidget(c, headers[c]);
    b.table->setHeaderTapHandler(std::move(onHeaderTap));
    b.table->setSortableColumns(std::move(sortable));
    box->addWidget(b.table);
    // The casts give the braced list a single element type, without which the loop does not
    // compile. The order matters too: a stacked widget shows the first page added, so a new body
    // starts on the loading page.
    for (QWidget* page : {static_cast<QWidget*>(b.loading), static_cast<QWidget*>(b.error),
                          static_cast<QWidget*>(b.empty), b.tablePage})
        b.stack->addWidget(page);
    return b;
}

void showLogNotice(QWidget* page, const QString& text, bool success) {
    QVNoticeBar* bar = QVNoticeBar::of(page);
    // A page without a notice bar does not lose the message; it goes to the log instead.
    if (!bar) {
        logger().info(QStringLiteral("notice: ") + text);
        return;
    }
    QVNotice notice;
    notice.message = text;
    notice.background = QColor(success ? kSuccessBar : kFailureBar);
    bar->showNotice(std::move(notice));
}

// Returns a folder only when there is something to send. With the current folder "/var/log/a",
// typing " /var/log/a " trims to the same path and gives none, silently, as does a blank field. A
// path that logFolderProblem() objects to also gives none, but with a notice naming the problem.
std::optional<QString> folderToSend(QWidget* page, const QString& typed, const QString& current) {
    const QString folder = typed.trimmed();
    if (folder.isEmpty() || folder == current)
        return std::nullopt;
    if (const std::optional<QString> problem = logFolderProblem(folder)) {
        showLogNotice(page, t().audit_log.failed_to_update() + QStringLiteral(": ") + *problem,
                      false);
        return std::nullopt;
    }
    return folder;
}

// Both parameters are taken by value because the coroutine outlives the call that starts it. The
// page is a QPointer, as it may be closed while the save is running.
QCoro::Task<> deliverExport(QPointer<QWidget> page, qv::shell_ports::ExportDocument document) {
    // A copy held by the coroutine, so the callable stays alive across the suspension below.
    const auto save = qv::shell_ports::documents().save;
    QString failure;
    try {
        co_await save(std::move(document));
    } catch (const LinkLostError&) {
        // Caught ahead of the general handler, which would otherwise report it as a failed export.
        // It goes on to whoever awaits this task, and no notice is shown here.
        throw;
    } catch (...) {
        failure = qv::describe(std::current_exception());
    }
    if (!failure.isEmpty()) {
        // Logged whether or not the page still exists; the notice needs the page. A successful
        // save reports nothing from here.
        logger().error(QStringLiteral("Export failed: ") + failure);
        if (page)
            showLogNotice(page, QStringLiteral("Export failed: ") + failure, false);
    }
}

} // namespace logs
