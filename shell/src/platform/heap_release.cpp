#include "heap_release.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvik {
namespace {

constexpr int kReleaseDelayMs = 3000;

void release_freed_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

void release_freed_heap_after_first_load(QWebEnginePage& page) {
#if defined(__GLIBC__)
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [once](bool) {
        QObject::disconnect(*once);
        QTimer::singleShot(kReleaseDelayMs, release_freed_heap);
    });
#else
    (void)page;
#endif
}

}  // namespace orvik
