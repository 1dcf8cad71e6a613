#pragma once

#include <csignal>

namespace orvik {

// The signal by which the program tells a renderer of its own child process (orvik-web-process)
// that its page has started and the code pages the start touched can go. One whose default action
// is to do nothing: a process without the handler (the engine's own child process) ignores it.
inline constexpr int kReleaseStartPagesSignal = SIGWINCH;

}  // namespace orvik
