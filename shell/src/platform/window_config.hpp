// How a window is made and what it tells its owner.
#pragma once

#include <QSize>
#include <string>

namespace orvik {

struct WindowConfig {
    std::string label;
    std::string page;
    std::string title;
    QSize inner_size;
    QSize min_inner_size;
    bool centered = true;
    bool resizable = true;
    bool decorations = true;
};

struct WindowEvent {
    enum class Kind { CloseRequested, Other };
    Kind kind = Kind::Other;
    bool close_prevented = false;
    void prevent_close() { close_prevented = true; }
};

}  // namespace orvik
