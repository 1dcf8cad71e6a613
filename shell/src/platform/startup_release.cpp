#include "startup_release.hpp"

#include <QObject>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#include "code_pages.hpp"
#include "engine_switches.hpp"
#include "freed_memory.hpp"
#include "renderer_release.hpp"

namespace orvik {
namespace {

constexpr int kReleaseDelayMs = 3000;

// On the window's thread: the few milliseconds it takes once, while the program is idle, cost less
// than the heap a worker thread would keep for itself.
void release_startup_memory() {
    release_mapped_code_pages();
    // Last, so that the buffers of the release go back too.
    return_freed_heap_to_system();
}

}  // namespace

void release_startup_memory_after_first_load(QWebEnginePage& page) {
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [once, &page](bool) {
        QObject::disconnect(*once);
        QTimer::singleShot(kReleaseDelayMs, &page, [&page] {
            if (const auto web_process = own_web_process())
                tell_renderer_to_release_start_pages(page.renderProcessPid(), *web_process);
            release_startup_memory();
        });
    });
}

}  // namespace orvik
