// Window placement saved at exit and applied when the window is created.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin.hpp"

class QWidget;

namespace orvik {

struct WindowStateRecord {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int prev_x = 0;
    int prev_y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

using WindowStates = std::map<std::string, WindowStateRecord>;

// Nothing for a missing, corrupt, truncated or mistyped file: the window then
// opens with its defaults.
std::optional<WindowStates> parse_window_states(std::string_view text);
std::string serialize_window_states(const WindowStates& states);

// Where a window saved at `saved` opens, given the screens' available areas, the
// primary first: where it was while the screens show all of it, else moved (and
// shrunk when too big) onto the screen that shows most of it, or onto the
// primary when none shows any (a screen since disconnected).
QRect fit_on_screens(const QRect& saved, const std::vector<QRect>& screens);

class WindowStatePlugin : public Plugin {
  public:
    static constexpr const char* kFileName = ".window-state.json";
    enum Flag {
        Size = 1,
        Position = 2,
        Maximized = 4,
        Visible = 8,
        Decorations = 16,
        Fullscreen = 32
    };
    static constexpr int kAllFlags = 63;

    WindowStatePlugin(std::string file_name, int flags);
    std::string_view name() const override { return "window-state"; }
    void setup(App& app) override;
    void on_window_created(const std::string& label, QWidget& window) override;
    void on_exit(App& app) override;

  private:
    std::string path() const;
    std::string file_name_;
    int flags_;
    WindowStates saved_;
    bool found_corrupt_ = false;  // moved aside, not overwritten, when the state is written
};

}  // namespace orvik
