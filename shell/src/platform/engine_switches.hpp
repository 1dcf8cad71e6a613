#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvik {

// The web engine's start: the Chromium switches it gets, the allocator's arena limit its processes
// start with (MALLOC_ARENA_MAX, on Linux) and, on a machine without a GPU, the software rendering
// path. Everything here is decided before the QApplication exists, because the
// display connection and the engine (at the first profile) read it once, when they start.

// Our Chromium switches.
std::vector<std::string> engine_switches();

// Our switches followed by the user's own (QTWEBENGINE_CHROMIUM_FLAGS), as one value of that
// variable. A switch both give keeps the user's value; the feature lists are joined (a feature the
// user turns on leaves our list of those turned off, and the other way round) and so are the V8
// flags, the user's last so that they win.
std::string merge_chromium_flags(const std::vector<std::string>& ours, std::string_view user);

// The program's own child process for the engine (orvik-web-process: the zygote and the renderers,
// which give back the pages their start touched once) beside `executable`, or in the libexec folder
// next to its own; nothing when there is none to run.
std::optional<std::filesystem::path> web_process_beside(const std::filesystem::path& executable);

// The program's own child process the engine was given by EngineStart, if it was.
std::optional<std::filesystem::path> own_web_process();

// Whether the machine has a graphics device to render with: on Linux a DRM node in `dri`.
bool gpu_device_present(const std::filesystem::path& dri = "/dev/dri");

// Applies the above to this process for the engine and the display connection to read, and hands
// the user's own environment back once they have read it, so that programs started from the shell
// (the default browser, a relaunch after an update) see only what the user set. The engine's child
// processes are the program's own (web_process_beside) unless the user named theirs
// (QTWEBENGINEPROCESS_PATH).
class EngineStart {
  public:
    EngineStart();
    ~EngineStart();
    EngineStart(const EngineStart&) = delete;
    EngineStart& operator=(const EngineStart&) = delete;

    // Rendering in software (no GPU and the user chose no Qt Quick or GL path of their own): no
    // OpenGL context is made at all, so no GL driver is loaded.
    bool software_rendering() const { return software_; }

    // The QApplication is built (its display connection has read the GL integration).
    void display_opened();

  private:
    bool software_ = false;
    bool gl_integration_set_ = false;
};

// The engine has read its switches and started its processes' zygote (its first profile exists):
// the user's own QTWEBENGINE_CHROMIUM_FLAGS is put back, and our QTWEBENGINEPROCESS_PATH and
// MALLOC_ARENA_MAX are taken away. Does nothing before an EngineStart or after the first call.
void engine_switches_read();

}  // namespace orvik
