/*
 * On glibc, trims the heap once, three seconds after the page first reports a finished load.
 */
#include "heap_release.hpp"

#include <QObject>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvik {

#if defined(__GLIBC__)
namespace {

constexpr int kReleaseDelayMs = 3000;

}  // namespace

void release_freed_heap_after_first_load(QWebEnginePage& page) {
    // The handle exists only once connect returns, yet the lambda needs it to disconnect itself,
    // so both share it.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(&page, &QWebEnginePage::loadFinished, &page, [once](bool) {
        QObject::disconnect(*once);
        QTimer::singleShot(kReleaseDelayMs, [] { malloc_trim(0); });
    });
}
#else
// Other C libraries hand freed pages back by themselves.
void release_freed_heap_after_first_load(QWebEnginePage&) {}
#endif

}  // namespace orvik
