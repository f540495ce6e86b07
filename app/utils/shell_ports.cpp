/*
 * Keeps one slot per port type for the life of the program, holding the port twice: as installed,
 * gaps included, and as used, with a default in each gap. Each install goes through Slot::put,
 * which rebuilds both copies. Accessors such as alerts() return a reference into the used copy, so
 * a later install also changes what an earlier reference sees. Nothing here locks, so an install
 * must not overlap with use on another thread.
 */
#include "app/utils/shell_ports.h"

#include <memory>
#include <utility>

#include "runtime/logger.h"

namespace qv::shell_ports {

namespace {

// Fills an empty member with a default that warns (once per installation), then does what the
// fallback does.
template <class Fn, class Fallback>
void fill(Fn& member, bool& any, const std::shared_ptr<bool>& warned, const char* what,
          Fallback fallback) {
    // The member has to be tested before a default goes in: afterwards it is callable either way,
    // and an installed one could not be told apart.
    if (member) {
        any = true;
        return;
    }
    // The text behind what is kept as a bare pointer, so it must outlive the member; the callers
    // here pass string literals.
    member = [warned, what, fallback](auto&&... args) {
        // The flag is shared by the defaults of one port: once the window's width has warned, a
        // default resize stays silent until the next install.
        if (!std::exchange(*warned, true))
            logger().warning(QStringLiteral("Nothing is installed for %1: it does nothing")
                                 .arg(QLatin1String(what)));
        return fallback(std::forward<decltype(args)>(args)...);
    };
}

void fillDefaults(Alerts& p, bool& any, const std::shared_ptr<bool>& w) {
    fill(p.showNotice, any, w, "the notice bar",
         [](const QString& message, const QString&, const std::function<void()>&) {
             logger().info(QStringLiteral("Alert: ") + message);
         });
    fill(p.closeAllDialogs, any, w, "closing the dialogs", [] {});
}

void fillDefaults(Window& p, bool& any, const std::shared_ptr<bool>& w) {
    fill(p.width, any, w, "the window's width", [] { return 0; });
    fill(p.resize, any, w, "resizing the window", [](QSize) {});
}

void fillDefaults(Dialogs& p, bool& any, const std::shared_ptr<bool>& w) {
    fill(p.showSettings, any, w, "the settings dialog", [] {});
    fill(p.showChangeLanguage, any, w, "the language dialog", [] {});
    fill(p.showLogs, any, w, "the log dialog", [] {});
}

void fillDefaults(ImportFilePicker& p, bool& any, const std::shared_ptr<bool>& w) {
    // The coroutine lambda captures nothing, so its task does not depend on the lambda object
    // staying alive.
    fill(p.pickJsonFile, any, w, "the import file picker",
         []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
}

void fillDefaults(Links& p, bool& any, const std::shared_ptr<bool>& w) {
    fill(p.open, any, w, "opening links", [](QUrl) -> QCoro::Task<bool> { co_return false; });
}

void fillDefaults(Documents& p, bool& any, const std::shared_ptr<bool>& w) {
    fill(p.save, any, w, "saving documents",
         [](const ExportDocument&) -> QCoro::Task<std::optional<QString>> {
             co_return std::nullopt;
         });
}

void fillDefaults(Mail& p, bool& any, const std::shared_ptr<bool>& w) {
    fill(p.compose, any, w, "the mail client",
         [](const MailDraft&) -> QCoro::Task<bool> { co_return false; });
}

// One port as installed, and as used: the installed members with the defaults in the gaps.
template <class Port> struct Slot {
    Port installed;
    Port used;
    bool any = false;

    // The copy for installed is taken before the gaps are filled; taken later, the defaults would
    // pass for installed members and be put back as such. fill only ever sets any, so it is
    // cleared here first, and the new flag lets each installation warn once more.
    void put(Port port) {
        installed = port;
        any = false;
        fillDefaults(port, any, std::make_shared<bool>(false));
        used = std::move(port);
    }
};

// The static is made on first use, so a port works whatever the order of start-up, and putting an
// empty port into it makes its members callable before any install.
template <class Port> Slot<Port>& slot() {
    static Slot<Port> s = [] {
        Slot<Port> fresh;
        fresh.put(Port{});
        return fresh;
    }();
    return s;
}

} // namespace

void install(Alerts port) {
    slot<Alerts>().put(std::move(port));
}
void install(Window port) {
    slot<Window>().put(std::move(port));
}
void install(Dialogs port) {
    slot<Dialogs>().put(std::move(port));
}
void install(ImportFilePicker port) {
    slot<ImportFilePicker>().put(std::move(port));
}
void install(Links port) {
    slot<Links>().put(std::move(port));
}
void install(Documents port) {
    slot<Documents>().put(std::move(port));
}
void install(Mail port) {
    slot<Mail>().put(std::move(port));
}

const Alerts& alerts() {
    return slot<Alerts>().used;
}
const Window& window() {
    return slot<Window>().used;
}
const Dialogs& dialogs() {
    return slot<Dialogs>().used;
}
const ImportFilePicker& importFilePicker() {
    return slot<ImportFilePicker>().used;
}
const Links& links() {
    return slot<Links>().used;
}
const Documents& documents() {
    return slot<Documents>().used;
}
const Mail& mail() {
    return slot<Mail>().used;
}

// The header only declares these two templates, so each port type needs both explicit
// instantiations below; a new port without them fails to link where they are used.
template <class Port> const Port& installed() {
    return slot<Port>().installed;
}
template <class Port> bool isInstalled() {
    return slot<Port>().any;
}

template const Alerts& installed<Alerts>();
template const Window& installed<Window>();
template const Dialogs& installed<Dialogs>();
template const ImportFilePicker& installed<ImportFilePicker>();
template const Links& installed<Links>();
template const Documents& installed<Documents>();
template const Mail& installed<Mail>();
template bool isInstalled<Alerts>();
template bool isInstalled<Window>();
template bool isInstalled<Dialogs>();
template bool isInstalled<ImportFilePicker>();
template bool isInstalled<Links>();
template bool isInstalled<Documents>();
template bool isInstalled<Mail>();

// Installing an empty port gives each member its default, makes isInstalled answer false and lets
// the warnings appear again.
void restoreDefaults() {
    install(Alerts{});
    install(Window{});
    install(Dialogs{});
    install(ImportFilePicker{});
    install(Links{});
    install(Documents{});
    install(Mail{});
}

} // namespace qv::shell_ports
