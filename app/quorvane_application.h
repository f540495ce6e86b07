#pragma once
// The application object: connects the interface to the service and brings every state holder
// into line with it (the boot), boots again 5 seconds after a failure that may pass or a lost
// link (the reboot), and hands the token and data-consumption events, which the global holder
// signals, to their handlers.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/rpc_client/event_args.h"
#include "runtime/rpc_transport.h"
#include "runtime/scheduler.h"

class QuorvaneApplication : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds REBOOT_DELAY{5000};

    // The process-wide object (through the holder registry).
    static QuorvaneApplication& instance();

    QuorvaneApplication();
    ~QuorvaneApplication() override;

    // Where each boot gets its new transport; the service's sockets unless replaced (tests).
    void setTransportFactory(RPCTransportFactory factory);
    // Starts opening the link now, ahead of the boot, so that it opens while the window is being
    // built; the next boot takes it over instead of opening one of its own.
    void openLinkAhead();

    // Stores the shell's context and runs the boot sequence; handles every failure itself. A
    // newer boot overtakes it: this one then stops quietly at its next step.
    QCoro::Task<> boot(QPointer<QObject> context);
    // Reboots 5 seconds from now; while one is pending, nothing more is scheduled.
    void delayedReboot();
    bool isRebootPending() const { return rebootTimer_.isActive(); }
    // Shut-down: no reboot after this.
    void cancelPendingReboot() { rebootTimer_.stop(); }
    // Resets the client and the holders, then boots again with the stored context.
    void reboot();
    // Starts the access route marked to start when the application opens.
    QCoro::Task<> startOnAppOpen();
    // The link to the service ended without being asked to.
    void setAppCrash();
    QCoro::Task<> handleDataConsumptionNotify(ConsumptionThreshold threshold,
                                              double monthlyPercent);
    // Fails when no context is stored.
    QCoro::Task<> handleTokenValidity();

    QPointer<QObject> context() const { return context_; }
    bool hasContext() const { return hasContext_; }

    // The notice of a data-consumption event.
    static QString dataConsumptionText(ConsumptionThreshold threshold, double monthlyPercent);

private:
    // One boot's right to go on; a newer boot takes it away.
    class BootRun {
    public:
        BootRun(std::shared_ptr<const std::uint64_t> latest, std::uint64_t number)
            : latest_(std::move(latest)), number_(number) {}
        bool isCurrent() const { return *latest_ == number_; }
        // Called after every awaited step: an overtaken boot stops here, touching nothing more.
        void goOn() const;

    private:
        std::shared_ptr<const std::uint64_t> latest_;
        std::uint64_t number_;
    };

    // The four steps of the boot; each ends early when the boot is overtaken.
    // The link, the service's configuration and the IPv6 switch.
    QCoro::Task<> connectAndConfigure(BootRun run);
    // The service's information into the global holder; false when it must not be used.
    QCoro::Task<bool> checkService(BootRun run);
    // The token, the user and the version; false when the boot ended on the sign-in screen.
    QCoro::Task<bool> signIn(BootRun run);
    // The access route marked to start, then the page of the running feature.
    QCoro::Task<> land(BootRun run);
    QCoro::Task<> handleBootFailure(std::exception_ptr failure, BootRun run);

    RPCTransportFactory transportFactory_;
    // The link opened ahead, until a boot takes it over.
    std::optional<QCoro::Task<>> linkAhead_;
    QPointer<QObject> context_;
    bool hasContext_ = false;
    qv::Timer rebootTimer_;
    // The number of the latest boot, shared with the boots still suspended: the one whose number
    // it no longer is gives up.
    std::shared_ptr<std::uint64_t> latestBoot_ = std::make_shared<std::uint64_t>(0);
};
