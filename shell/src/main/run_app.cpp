#include <pthread.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "platform/asset_scheme.hpp"
#include "platform/deep_link.hpp"
#include "platform/engine_switches.hpp"
#include "platform/notification.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/single_instance.hpp"
#include "platform/start_wait.hpp"
#include "platform/store.hpp"
#include "platform/updater.hpp"
#include "platform/window_state.hpp"
#include "shell_handlers.hpp"

namespace orvik {
namespace {

constexpr std::size_t kManifestStack = 8 * 1024 * 1024;

struct ManifestJob {
    std::optional<Context> context;
    bool failed = false;
};

void* context_thread_body(void* arg) {
    auto* job = static_cast<ManifestJob*>(arg);
    try {
        job->context.emplace(generated_context(EmbeddedAssets::compiled_in()));
    } catch (...) {
        job->failed = true;
    }
    return nullptr;
}

QStringList arguments_of(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Qt ends the process with abort() when no display can be opened; this start
// ends with the start-up failure status and a line that says what is missing.
QtMessageHandler g_previous_handler = nullptr;

void display_failure_handler(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    if (type != QtFatalMsg) {
        if (g_previous_handler) g_previous_handler(type, context, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "Orvik Phone cannot start: no display could be opened (DISPLAY=%s, "
                 "WAYLAND_DISPLAY=%s): %s\n",
                 display.isEmpty() ? "unset" : display.constData(),
                 wayland.isEmpty() ? "unset" : wayland.constData(),
                 message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(101);
}

std::unique_ptr<QApplication> open_display(int& argc, char** argv) {
    g_previous_handler = qInstallMessageHandler(display_failure_handler);
    auto qt = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_previous_handler);
    // Before any window: closing the last one (the waiting window, the main one) never quits.
    QApplication::setQuitOnLastWindowClosed(false);
    return qt;
}

// The display and the engine's start, in the order the engine needs.
struct Display {
    std::optional<EngineStart> engine;
    std::unique_ptr<QApplication> qt;

    void open(int& argc, char** argv, const Context& context) {
        if (qt) return;
        engine.emplace();
        if (!engine->software_rendering())
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qt = open_display(argc, argv);
        engine->display_opened();
        QGuiApplication::setApplicationDisplayName(QString::fromStdString(context.product_name));
    }
};

// Whether a window could be shown at all; a second start from a terminal or a script needs none.
bool display_named() {
#if defined(Q_OS_MACOS)
    return true;
#else
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#endif
}

}  // namespace

int run_app(int argc, char** argv) {
    register_app_scheme();

    ManifestJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kManifestStack);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, context_thread_body, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << "\n";
        return 101;
    }
    pthread_join(thread, nullptr);
    if (job.failed || !job.context) {
        std::cerr << "the application manifest failed during its construction\n";
        return 101;
    }

    // A second start (a link opened from a terminal or a script) needs no display:
    // it hands over before any GUI object exists. The first claims its place here too,
    // so that a start at the same instant finds it. A running instance that is slow to
    // answer or to end is waited for, and after a moment the wait is said.
    Display display;
    std::unique_ptr<InstanceHold> instance;
    try {
        PendingClaim pending(single_instance_socket_path(job.context->identifier),
                             {arguments_of(argc, argv), QDir::currentPath()});
        if (!pending.settled_within(kQuietWait)) {
            std::cerr << "Orvik Phone is already running but has not answered yet; waiting for it "
                         "to answer or to end\n";
            if (display_named()) {
                display.open(argc, argv, *job.context);
                wait_in_window(pending);
            }
        }
        StartClaim claim = pending.take();
        if (claim.kind == StartClaim::Kind::HandedOver) return 0;
        if (claim.kind != StartClaim::Kind::FirstInstance) {
            std::cerr << "error while building Orvik Desktop: " << claim.problem << "\n";
            return 101;
        }
        instance = std::move(claim.hold);
    } catch (const std::exception& e) {
        std::cerr << "error while building Orvik Desktop: " << e.what() << "\n";
        return 101;
    }

    display.open(argc, argv, *job.context);

    AppBuilder builder;
    builder.plugin(std::make_unique<SingleInstancePlugin>(on_second_instance, std::move(instance)))
        .plugin(std::make_unique<DeepLinkPlugin>())
        .plugin(std::make_unique<StorePlugin>(
            std::string(), std::vector<std::string>{WindowStatePlugin::kFileName}))
        .plugin(std::make_unique<NotificationPlugin>())
        .plugin(std::make_unique<WindowStatePlugin>(WindowStatePlugin::kFileName,
                                                    WindowStatePlugin::kAllFlags))
        .plugin(std::make_unique<UpdaterPlugin>())
        .plugin(std::make_unique<ProcessPlugin>())
        .plugin(std::make_unique<OpenerPlugin>());
    builder.invoke_handler(command_dispatcher)
        .setup(setup_app)
        .on_window_event(hide_on_close_request);

    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromStdString(job.context->identifier));
    QCoreApplication::setApplicationVersion(QString::fromStdString(job.context->version));
    QGuiApplication::setDesktopFileName(QString::fromStdString(job.context->identifier));

    std::unique_ptr<App> app;
    try {
        app = builder.build(std::move(*job.context));
    } catch (const EndProcess& end) {
        return end.status;
    } catch (const std::exception& e) {
        std::cerr << "error while building Orvik Desktop: " << e.what() << "\n";
        return 101;
    }
    return app->run(on_run_event);
}

}  // namespace orvik
