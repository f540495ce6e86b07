/*
 * Builds the view of one log entry and opens it in a modal. showActionLogDetails finds the modal
 * host and wraps the dialog; the constructor asks log_details which sections the entry has, lets a
 * builder method make one widget for each, and stacks them in content_, which scrolls below a
 * fixed header. Texts are set once during construction, so an open dialog follows no later change
 * of the entry or the language. The builders for the recorded route and the changes dereference
 * those parts without a check, so they rely on log_details::sections to list a section only when
 * its data is there.
 */
#include "app/screens/logs/action_log_detail_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/logs/log_view_parts.h"
#include "app/utils/action_log_details.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

// The values are 0xAARRGGBB, but QColor's constructor from a QRgb ignores the alpha byte, so these
// colours paint opaque whatever it holds.
constexpr QRgb kBoxGrey = 0xFFF5F6F8;
constexpr QRgb kBoxBorder = 0xFFDDE0E6;
constexpr QRgb kPaleRed = 0xFFFDECEC;
constexpr QRgb kLightRed = 0xFFF5B7B7;
constexpr QRgb kPaleGreen = 0xFFEAF6EC;
constexpr QRgb kLightGreen = 0xFFA9D8B0;
constexpr QRgb kNearBlack = 0xFF1F2937;

// A rounded box with a fill and a thin outline around its content.
class Box : public QWidget {
public:
    Box(QRgb fill, QRgb border, int margin, QWidget* parent = nullptr)
        : QWidget(parent), fill_(fill), border_(border) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(margin, margin, margin, margin);
        l->setSpacing(0);
    }
    // The constructor installs a QVBoxLayout, so the cast holds as long as nothing gives the box
    // another layout.
    QVBoxLayout* box() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(border_), 1));
        p.setBrush(QColor(fill_));
        // A one-pixel pen is centred on its path, so the rectangle is pulled in by half a pixel on
        // each side. A box of 100 by 40 is outlined from 0.5 to 99.5 and from 0.5 to 39.5, which
        // keeps the line sharp and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    QRgb fill_;
    QRgb border_;
};

// Leaves the wrap mode at styledLabel's default, where the headings pass Wrap::none, and lets the
// user select the text to copy it.
QLabel* wrapped(QWidget* parent, const QString& text, int px, int weight, QRgb color) {
    QLabel* l = qv::styledLabel(manropeStyle(px, weight, color), parent);
    l->setText(text);
    qv::selectableByMouse(l);
    return l;
}

} // namespace

// The entry is read only during construction and no reference to it is kept, so the caller may
// drop it afterwards.
ActionLogDetailDialog::ActionLogDetailDialog(const ActionLog& entry, std::function<void()> onClose,
                                             QWidget* parent)
    : QWidget(parent), content_(new QWidget()) {
    setObjectName(QStringLiteral("logDetailsDialog"));
    auto* header = new logs::Toolbar(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 8, 12);
    headerRow->setSpacing(8);
    headerRow->addWidget(new QVIcon(MaterialIcon::info, 22, QColor(logs::kPrimary), header));
    QLabel* title = qv::styledLabel(manropeStyle(18, 700, kNavy), header, qv::Wrap::none);
    title->setObjectName(QStringLiteral("logDetailsTitle"));
    title->setText(log_details::dialogTitle(entry));
    // Wrapping together with the stretch of 1 lets a long title grow in height instead of pushing
    // the close button out of the row.
    title->setWordWrap(true);
    headerRow->addWidget(title, 1);
    auto* close =
        new QVIconButton(MaterialIcon::close, 20, QColor(kNavy), std::move(onClose), header, 36);
    close->setObjectName(QStringLiteral("logDetailsClose"));
    qv::nameControl(close, t().audit_log.close());
    headerRow->addWidget(close);

    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(0);
    for (log_details::Section s : log_details::sections(entry)) {
        // A new Section value needs its own case below: part starts as null, and addSection
        // dereferences it.
        QWidget* part = nullptr;
        switch (s) {
        case log_details::Section::general:
        case log_details::Section::routeParams: {
            // Both sources are copied into plain pairs, so one rows() method serves the general
            // and the route settings sections.
            std::vector<std::pair<QString, QString>> pairs;
            const auto source = s == log_details::Section::general
                                    ? log_details::generalRows(entry)
                                    : log_details::routeParamRows(entry);
            for (const auto& r : source)
                pairs.emplace_back(r.label, r.value);
            part = rows(pairs);
            break;
        }
        case log_details::Section::routeConstraint:
            part = constraintBox(entry);
            break;
        case log_details::Section::connectedRoute:
            part = routeBox(entry);
            break;
        case log_details::Section::changes:
            part = changesBlock(entry);
            break;
        case log_details::Section::errors:
            part = errorBox(entry.error.value_or(QString()));
            break;
        }
        addSection(body, log_details::sectionHeading(s), part);
    }
    // Takes up the spare height, so the sections of a short entry stay at the top instead of
    // spreading out.
    body->addStretch(1);

    QScrollArea* scroll = logs::verticalScroll(content_, this);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header);
    col->addWidget(scroll, 1);
}

QSize ActionLogDetailDialog::sizeHint() const {
    // Layout item 0 must stay the header. The content is measured at kWidth with its texts
    // wrapped: a header of 60 and content of 300 give 60 + 300 + 4 = 364, while content of 900 is
    // capped at kMaxHeight and scrolls.
    const int h =
        layout()->itemAt(0)->sizeHint().height() + content_->layout()->totalHeightForWidth(kWidth);
    return QSize(kWidth, qMin(kMaxHeight, h + 4));
}

// The content must not be null. The builders return it without a parent; here it moves under
// content_, which owns it from then on.
void ActionLogDetailDialog::addSection(QVBoxLayout* body, const QString& heading,
                                       QWidget* content) {
    QLabel* h = qv::styledLabel(manropeStyle(16, 700, kNavy), content_, qv::Wrap::none);
    h->setText(heading);
    h->setObjectName(QStringLiteral("logDetailsSection"));
    body->addWidget(h);
    body->addSpacing(4);
    auto* divider = new QWidget(content_);
    divider->setFixedHeight(1);
    // A plain QWidget paints no background of its own, so the divider shows only through this flag
    // and the Window colour of its palette.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, QColor(kBoxBorder));
    divider->setPalette(pal);
    body->addWidget(divider);
    body->addSpacing(8);
    content->setParent(content_);
    body->addWidget(content);
    body->addSpacing(20);
}

QWidget* ActionLogDetailDialog::rows(const std::vector<std::pair<QString, QString>>& pairs) {
    auto* w = new QWidget();
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // At kWidth, with margins of 16, the value gets at most 700 - 32 - 140 - 8 = 520 pixels.
    grid->setColumnMinimumWidth(0, 140);
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const auto& [label, value] : pairs) {
        QLabel* l = qv::styledLabel(manropeStyle(13, 600, kGrey), w, qv::Wrap::none);
        l->setText(label + QLatin1Char(':'));
        l->setMinimumWidth(140);
        QLabel* v = wrapped(w, value, 13, 400, kNavy);
        v->setObjectName(QStringLiteral("detail-") + label);
        // Top alignment keeps the label beside the first line of a value that wraps.
        grid->addWidget(l, r, 0, Qt::AlignTop);
        grid->addWidget(v, r, 1, Qt::AlignTop);
        ++r;
    }
    return w;
}

QWidget* ActionLogDetailDialog::constraintBox(const ActionLog& entry) {
    auto* box = new Box(kBoxGrey, kBoxBorder, 12);
    box->setObjectName(QStringLiteral("routeConstraintBox"));
    for (const log_details::Hop& hop : log_details::constraintHops(entry)) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        QLabel* name = qv::styledLabel(manropeStyle(12, 700, kNavy), box, qv::Wrap::none);
        name->setText(hop.name + QLatin1Char(':'));
        name->setFixedWidth(40);
        QLabel* text = wrapped(box, hop.text, 12, 400, hop.automatic ? kGrey : kNearBlack);
        text->setObjectName(QStringLiteral("hop-") + hop.name);
        // An automatic hop is set apart twice, by its grey colour and by italics.
        if (hop.automatic) {
            QFont f = text->font();
            f.setItalic(true);
            text->setFont(f);
        }
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        box->box()->addLayout(row);
    }
    // The constraint is optional, so its presence is tested before its flag is read.
    if (entry.route.routeConstraint && entry.route.routeConstraint->startOnBoot) {
        box->box()->addSpacing(8);
        auto* power = new QVIcon(MaterialIcon::powerSettingsNew, 16, QColor(logs::kGreen), box);
        power->setObjectName(QStringLiteral("startOnBootMark"));
        box->box()->addWidget(power, 0, Qt::AlignLeft);
    }
    return box;
}

QWidget* ActionLogDetailDialog::routeBox(const ActionLog& entry) {
    auto* box = new Box(kBoxGrey, kBoxBorder, 12);
    QLabel* text = qv::styledLabel(manropeStyle(11, 400, kNearBlack), box, qv::Wrap::none);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    text->setFont(mono);
    text->setObjectName(QStringLiteral("connectedRouteText"));
    text->setWordWrap(true);
    qv::selectableByMouse(text);
    // The last character of the printed JSON is dropped, so prettyPrintJson has to end its output
    // with one that is not part of the value, such as a line break.
    text->setText(log_details::prettyPrintJson(entry.route.route->toJson()).chopped(1));
    box->box()->addWidget(text);
    return box;
}

QWidget* ActionLogDetailDialog::changesBlock(const ActionLog& entry) {
    auto* w = new QWidget();
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto& a = t().audit_log;
    for (const auto& [name, change] : *entry.changes) {
        QLabel* heading = qv::styledLabel(manropeStyle(11, 700, kGrey), w, qv::Wrap::none);
        heading->setText(log_details::changeHeading(name));
        col->addWidget(heading);
        col->addSpacing(6);
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        // Makes one titled box, old or new, owned by w. The lambda captures by reference and is
        // used only within this pass of the loop.
        auto side = [&](const QString& title, const Json& value, QRgb fill, QRgb border,
                        QRgb color) {
            auto* box = new Box(fill, border, 10, w);
            QLabel* t1 = qv::styledLabel(manropeStyle(9, 700, color), box, qv::Wrap::none);
            t1->setText(title);
            box->box()->addWidget(t1);
            box->box()->addSpacing(4);
            box->box()->addWidget(wrapped(box, log_details::valueText(value), 12, 400, kNavy));
            return box;
        };
        // Equal stretches give both boxes the same width: of 668 pixels, the arrow takes 16 and
        // the two gaps 16, which leaves 318 for each.
        row->addWidget(side(a.old_paramaters(), change.old, kPaleRed, kLightRed, logs::kRed), 1);
        row->addWidget(new QVIcon(MaterialIcon::arrowForward, 16, QColor(kGrey), w), 0,
                       Qt::AlignVCenter);
        row->addWidget(side(a.new_paramaters(), change.new_, kPaleGreen, kLightGreen, logs::kGreen),
                       1);
        col->addLayout(row);
        col->addSpacing(12);
    }
    return w;
}

// An empty error still gives a box, with the icon and no text.
QWidget* ActionLogDetailDialog::errorBox(const QString& error) {
    auto* box = new Box(kPaleRed, kLightRed, 12);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(new QVIcon(MaterialIcon::error, 20, QColor(logs::kRed), box), 0, Qt::AlignTop);
    QLabel* text = wrapped(box, error, 13, 400, logs::kRed);
    text->setObjectName(QStringLiteral("logErrorText"));
    row->addWidget(text, 1);
    box->box()->addLayout(row);
    return box;
}

QVModal* showActionLogDetails(QWidget* caller, const ActionLog& entry) {
    // Without a modal host around the caller nothing is opened, and the caller gets null.
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    // The dialog needs its close callback before the modal exists, so the callback holds a shared
    // slot that is filled further down. The slot is a QPointer: once the modal is destroyed it
    // reads as null, and the callback does nothing.
    auto self = std::make_shared<QPointer<QVModal>>();
    auto* body = new ActionLogDetailDialog(entry, [self] {
        if (*self)
            (*self)->closeModal();
    });
    auto* modal = new QVModal(QString(), body);
    modal->setObjectName(QStringLiteral("logDetailsModal"));
    // It draws its title in its own header.
    modal->setAccessibleName(log_details::dialogTitle(entry));
    *self = modal;
    return host->open(modal);
}
