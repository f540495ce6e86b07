/*
 * Shows a modal with a scrolling list of data sources above a checkbox for router traffic. A click
 * or tick goes straight to the LumivossProvider, and refresh() then reads the provider again and
 * brings rows, colours and checkbox into line with it. Rows are made in batches, so the sources
 * known and the rows built so far are tracked apart. The modal is handed to the window's host, and
 * its buttons do nothing but close it.
 */
#include "app/screens/lumivoss/data_source_dialog.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/modal_answer.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/lumivoss_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/growing_rows.h"
#include "app/screens/common/hover_container.h"
#include "app/screens/common/refresh_on_change.h"
#include "i18n/translations.h"
#include "runtime/logger.h"

namespace {

constexpr int kContentSide = 400;
constexpr int kRowPadding = 10;

// Index i means the same source in shown_, rowWidgets_ and labels_. The last two have equal length
// and may be shorter than shown_, so loops over rows must stop at their size.
class DataSourceBody : public QWidget {
public:
    explicit DataSourceBody(LumivossProvider& lumivoss) : lumivoss_(lumivoss) {
        setFixedSize(kContentSide, kContentSide);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        const qv::ScrollColumn scroll =
            qv::scrollColumn(this, QStringLiteral("dataSourceScroll"), /*whiteViewport=*/true);
        qv::a11y::Traits& list = qv::a11y::traits(scroll.content);
        list.role = QAccessible::List;
        // A function rather than a text, so the wording is looked up when the name is asked for
        // and refresh() need not renew it.
        list.name = [] { return t().pellatine_access.select_data_source(); };
        rows_ = new QVBoxLayout(scroll.content);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        // The stretch stays the last item and keeps a short list at the top; makeRows() inserts in
        // front of it.
        rows_->addStretch(1);
        column->addWidget(scroll.scroll, 1);
        growing_ = new qv::GrowingRows(
            scroll.scroll, [this](int limit) { makeRows(limit); }, kDataSourceRowsBatch);

        capture_ = new QVCheckbox(
            false, [this](bool v) { lumivoss_.setRouterTrafficCapture(v); }, true, this);
        capture_->setObjectName(QStringLiteral("routerCaptureBox"));
        captureText_ = qv::styledLabel(qv::theme::manropeStyle(15), this);
        column->addWidget(qv::optionRow(this, capture_, captureText_));

        (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(lumivoss_).watchLocale();
        // Has to come last: it uses growing_, capture_ and captureText_, which are set above.
        refresh();
    }

private:
    void refresh() {
        const QStringList& sources = lumivoss_.dataSources();
        // shown_ starts empty, so a provider without sources causes no rebuild and leaves the list
        // without rows.
        if (sources != shown_)
            rebuild(sources);
        const QString chosen = lumivoss_.selectedDataSource();
        if (chosen != chosen_) {
            // chosen_ takes the new value before the state changes are raised, because each row
            // answers whether it is selected by comparing its name with chosen_. Going from A to C
            // in the list A, B, C raises rows 0 and 2 only.
            const QString before = std::exchange(chosen_, chosen);
            for (int i = 0; i < rowWidgets_.size(); ++i)
                if (shown_[i] == before || shown_[i] == chosen)
                    qv::a11y::raiseStateChange(rowWidgets_[i], qv::a11y::Flag::selected);
        }
        // Recolours every built row, including those rebuild() has just made with the previous
        // choice. Rows built later take their colour from chosen_ in makeRows().
        for (int i = 0; i < labels_.size(); ++i)
            qv::setTextColor(labels_[i], QColor(shown_[i] == chosen ? qv::theme::kToolkitBlue
                                                                    : qv::theme::kNavy));
        capture_->setValue(lumivoss_.routerTrafficCapture());
        captureText_->setText(t().anonymisation_platform.do_you_want_to_capture_router_traffic());
        qv::nameAfter(capture_, captureText_);
    }

    // Only when the service's list changes: the rows carry their source's name.
    void rebuild(const QStringList& sources) {
        // Deleting a row also takes it out of the layout, which leaves only the stretch, so new
        // rows can be inserted from index 0 again.
        for (QWidget* row : rowWidgets_)
            delete row;
        rowWidgets_.clear();
        labels_.clear();
        // Must be set before makeRows(), which reads names and length from it.
        shown_ = sources;
        growing_->setLength(int(sources.size()), true);
        makeRows(growing_->limit());
    }

    // A service may list 100,000 sources: their rows come as the list is scrolled.
    void makeRows(int upTo) {
        // Continues after the rows already built, so a repeated call with the same limit adds
        // nothing. With 100 sources and 40 rows, a limit of 80 adds rows 40 to 79, and a limit of
        // 120 then stops at 99.
        const int from = int(rowWidgets_.size());
        for (int i = from; i < std::min(upTo, int(shown_.size())); ++i) {
            // The handlers below capture this copy of the name, so they don't depend on an index
            // into shown_.
            const QString name = shown_[i];
            QLabel* label = qv::styledLabel(qv::theme::manropeStyle(13, 700), nullptr);
            label->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
            label->setText(name);
            qv::setTextColor(label,
                             QColor(name == chosen_ ? qv::theme::kToolkitBlue : qv::theme::kNavy));
            auto* row = new HoverContainer(
                label, [this, name] { lumivoss_.setDataSourceConstraint(name); });
            row->setObjectName(QStringLiteral("dataSource-") + name);
            row->setSelectedWhen([this, name] { return name == chosen_; });
            rows_->insertWidget(i, row);
            rowWidgets_.append(row);
            labels_.append(label);
        }
        qv::chainTabOrder(rowWidgets_, from);
    }

    LumivossProvider& lumivoss_;
    QVBoxLayout* rows_;
    qv::GrowingRows* growing_;
    QStringList shown_;
    QString chosen_;
    QList<QWidget*> rowWidgets_;
    QList<QLabel*> labels_;
    QVCheckbox* capture_;
    QLabel* captureText_;
};

} // namespace

QVModal* showDataSourceDialog(QWidget* parent, LumivossProvider& lumivoss) {
    QVModalHost* host = QVModalHost::of(parent);
    // Checked before anything is created, so nothing has to be freed on this return.
    if (!host) {
        logger().warning(QStringLiteral("The data sources were asked for outside the main window"));
        return nullptr;
    }
    auto* body = new DataSourceBody(lumivoss);
    auto* modal = new QVModal(t().pellatine_access.select_data_source(), body);
    modal->setObjectName(QStringLiteral("dataSourceDialog"));
    modal->titleLabel()->setFont(qv::theme::manrope(18, 700));
    // Becomes null once the modal is destroyed, which turns a late call of close into a no-op.
    const QPointer<QVModal> self(modal);
    const auto close = [self] {
        if (self)
            self->closeModal();
    };
    QVButton* cancel = qv::dialogTextButton(t().common.cancel(), close, modal);
    cancel->setObjectName(QStringLiteral("dataSourceCancel"));
    QVButton* ok = qv::dialogTextButton(t().common.ok(), close, modal);
    ok->setObjectName(QStringLiteral("dataSourceOk"));
    modal->setActions({cancel, ok});
    // The title and the actions follow the language like the body.
    (new qv::RefreshOnChange(modal, [modal, cancel, ok] {
        modal->setTitle(t().pellatine_access.select_data_source());
        cancel->setLabel(t().common.cancel());
        ok->setLabel(t().common.ok());
    }))->watchLocale();
    host->open(modal);
    return modal;
}
