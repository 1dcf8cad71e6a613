#include <pthread.h>

#include <QApplication>
#include <cstring>
#include <iostream>

#include "platform/asset_scheme.hpp"
#include "platform/deep_link.hpp"
#include "platform/notification.hpp"
#include "platform/opener.hpp"
#include "platform/process.hpp"
#include "platform/single_instance.hpp"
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

}  // namespace

int run_app(int argc, char** argv) {
    register_app_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    AppBuilder builder;
    builder.plugin(std::make_unique<SingleInstancePlugin>(on_second_instance))
        .plugin(std::make_unique<DeepLinkPlugin>())
        .plugin(std::make_unique<StorePlugin>())
        .plugin(std::make_unique<NotificationPlugin>())
        .plugin(std::make_unique<WindowStatePlugin>(WindowStatePlugin::kFileName,
                                                    WindowStatePlugin::kAllFlags))
        .plugin(std::make_unique<UpdaterPlugin>())
        .plugin(std::make_unique<ProcessPlugin>())
        .plugin(std::make_unique<OpenerPlugin>());
    builder.invoke_handler(command_dispatcher)
        .setup(setup_app)
        .on_window_event(hide_on_close_request);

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

    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromStdString(job.context->identifier));
    QCoreApplication::setApplicationVersion(QString::fromStdString(job.context->version));
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(job.context->product_name));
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
