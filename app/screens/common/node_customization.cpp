/*
 * Builds the panel of role buttons and runs the choice of a node through one or two pickers. A
 * button opens the first picker, whose index either stores an empty constraint or starts a short
 * timer for the second picker, filled from the access holder's pools. The row chosen there reaches
 * store() as a constraint with one field set. Changes of the watched holders run refresh(), which
 * writes texts, locks and visibility onto widgets that are made once, in the constructor.
 */
#include "app/screens/common/node_customization.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/select_dialog.h"
#include "app/utils/node_choice_texts.h"
#include "i18n/translations.h"

namespace {

// Each caller fills one of the three and passes nullopt for the others, so a choice fixes the node
// by one criterion. The order is country, ip, continent; as all three have the same type, the
// compiler does not notice a swap.
QuorvaneNodeConstraint only(std::optional<QString> country, std::optional<QString> ip,
                            std::optional<QString> continent) {
    QuorvaneNodeConstraint c;
    c.country = std::move(country);
    c.ip = std::move(ip);
    c.continent = std::move(continent);
    return c;
}

} // namespace

NodeCustomization::NodeCustomization(PellatineAccessProvider& access, AppRouterProvider& router,
                                     QWidget* parent)
    : QWidget(parent), access_(access), router_(router),
      puCaption_(qv::styledLabel(qv::theme::bodySmall(), this)),
      slaveCaption_(qv::styledLabel(qv::theme::bodySmall(), this)),
      masterCaption_(qv::styledLabel(qv::theme::bodySmall(), this)),
      vantCaption_(qv::styledLabel(qv::theme::bodySmall(), this)),
      hide_(new QVButton(QVButtonParams{}, this)),
      watcher_(new qv::RefreshOnChange(this, [this] { refresh(); })) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (NodeRole role : kNodeRoles) {
        QVButtonParams p;
        p.width = qv::kFill;
        p.height = 44;
        p.type = QVButtonType::select;
        p.textAlign = QVTextAlign::center;
        // role is captured by value, as the loop variable is gone when the button is pressed.
        p.onPressed = [this, role] { selectConstraint(role); };
        auto* button = new QVButton(std::move(p), this);
        button->setObjectName(QStringLiteral("node-") + enumQName(role));
        // The role's number is its index here and in roleButton(), so the values in kNodeRoles
        // must stay within 0 to 4, or the array must grow with them.
        buttons_[std::size_t(role)] = button;
    }
    column->addWidget(puCaption_);
    column->addWidget(roleButton(NodeRole::pu1));
    column->addWidget(roleButton(NodeRole::pu2));
    column->addWidget(slaveCaption_);
    column->addWidget(roleButton(NodeRole::slave));
    column->addWidget(masterCaption_);
    column->addWidget(roleButton(NodeRole::master));
    column->addWidget(vantCaption_);
    column->addWidget(roleButton(NodeRole::vant));

    QVButtonParams hide;
    hide.width = qv::kFill;
    hide.height = 44;
    hide.type = QVButtonType::link;
    hide.textAlign = QVTextAlign::left;
    hide.onPressed = [this] { access_.toggleCustomNodes(); };
    hide_->apply(std::move(hide));
    hide_->setObjectName(QStringLiteral("hideNodeCustomizationsButton"));
    column->addWidget(hide_);

    // refresh() is not called from this constructor: it uses getNodeDisplayConstraint and
    // isLocked, which are pure virtual until the derived object is built.
    watcher_->watch(access_);
    watcher_->watch(router_);
    watcher_->watchLocale();
}

// Both stay hidden because refresh() changes only their text, name and lock, and never their
// visibility. The button itself still exists, so refresh() can go on treating all roles alike.
void NodeCustomization::withoutVant() {
    vantCaption_->hide();
    roleButton(NodeRole::vant)->hide();
}

void NodeCustomization::refresh() {
    const auto& advanced = t().pellatine_access.advanced;
    puCaption_->setText(advanced.select_pu1_and_pu2_nodes_your_device_will_firstly_conne());
    slaveCaption_->setText(advanced.select_slave_node_this_node_transfers_data_among_pu2_ma());
    masterCaption_->setText(advanced.select_master_node_your_data_exits_from_this_node());
    vantCaption_->setText(advanced.select_vantrel_this_is_your_public_ip());
    const bool locked = isLocked();
    for (NodeRole role : kNodeRoles) {
        QVButton* button = roleButton(role);
        // Set before the accessible name, which reads the label back from the button.
        button->setLabel(getNodeDisplayConstraint(role));
        // Five selectors side by side: each says which hop it chooses.
        qv::nameControl(button, t().accessibility.node_choice(
                                    {.node = mapRoleLabel(role), .choice = button->label()}));
        button->setButtonDisabled(locked);
    }
    hide_->setLabel(advanced.hide_node_customizations());
    // The link depends on the route, which is why the constructor watches router_ as well as
    // access_.
    const AppRoute route = router_.route();
    qv::setShown(hide_, route == AppRoute::pellatineAccess || route == AppRoute::lumivoss);
}

// Both pickers open through here. The index is handed on as it comes, so each onSelect has to deal
// with values outside its list.
void NodeCustomization::openList(NodeRole role, QStringList items,
                                 std::function<void(int)> onSelect) {
    // The picker lives in the window: the panel may be gone when a row is chosen.
    auto guarded = [self = QPointer<NodeCustomization>(this),
                    onSelect = std::move(onSelect)](int index) {
        if (self)
            onSelect(index);
    };
    showSelectDialog(this, std::move(guarded), std::move(items), pickerTitle(role));
}

// Used for the first and the second picker of a role alike, and asked for at each opening, so an
// override may answer by the state of that moment.
QString NodeCustomization::pickerTitle(NodeRole role) const {
    return nodeDialogTitle(role);
}

// The order of constraintKindItems() must match the numbers in chooseKind(): 0 stores an empty
// constraint, 1 goes on to continents, 2 to countries and 3 to addresses.
void NodeCustomization::selectConstraint(NodeRole role) {
    openList(role, constraintKindItems(), [this, role](int index) { chooseKind(role, index); });
}

// Index 0 needs no second picker and is stored at once. An index outside 0 to 3 starts the timer
// too, but then opens nothing and stores nothing.
void NodeCustomization::chooseKind(NodeRole role, int index) {
    if (index == 0) {
        store(role, QuorvaneNodeConstraint{});
        return;
    }
    // The first picker closes right after it reports the choice; the second opens once it has
    // gone. The timer goes with the panel.
    secondPicker_.start(SECOND_PICKER_DELAY, [this, role, index] {
        if (index == 1)
            selectConstraintByContinent(role);
        else if (index == 2)
            selectConstraintByCountry(role);
        else if (index == 3)
            selectConstraintByIP(role);
    });
}

void NodeCustomization::selectConstraintByContinent(NodeRole role) {
    const QStringList continents = access_.getContinentPool(role);
    // The lambda keeps its own copy of the list, so the index means the row that was shown even if
    // the holder's pool changes while the picker is open. With A, B and C shown, index 1 stores B,
    // although A may have left the pool since.
    openList(role, continents, [this, role, continents](int index) {
        if (index >= 0 && index < continents.size())
            store(role, only(std::nullopt, std::nullopt, continents[index]));
    });
}

void NodeCustomization::selectConstraintByCountry(NodeRole role) {
    const QStringList countries = access_.getCountryPool(role);
    openList(role, countries, [this, role, countries](int index) {
        // The bounds check also covers an empty pool, where no index is valid and the stored
        // choice stays as it was.
        if (index >= 0 && index < countries.size())
            store(role, only(countries[index], std::nullopt, std::nullopt));
    });
}

// Rows and nodes are built in the same order, so a row's index finds its node. The row's text is
// for display only; what is stored is the node's address, so sorting or filtering the rows must be
// done to nodes as well.
void NodeCustomization::selectConstraintByIP(NodeRole role) {
    const std::vector<QuorvaneNode> nodes = access_.getNodePool(role);
    QStringList rows;
    for (const QuorvaneNode& node : nodes)
        rows << nodeChoiceRow(node);
    openList(role, rows, [this, role, nodes](int index) {
        if (index >= 0 && index < int(nodes.size()))
            store(role, only(std::nullopt, nodes[std::size_t(index)].address, std::nullopt));
    });
}
