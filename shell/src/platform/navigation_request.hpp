// What a window's web view asks before it shows an address, and what the window's policy answers.
#pragma once

#include <QUrl>
#include <functional>

namespace orvik {

struct NavigationRequest {
    enum class Where { MainFrame, SubFrame, NewWindow };
    QUrl url;
    Where where = Where::MainFrame;
    // New windows only: a user's gesture is behind the request (a click, a key press). A frame's
    // navigation carries no such mark in this engine: a script's own reads as a link's.
    bool user_initiated = false;
};

using NavigationPolicy = std::function<bool(const NavigationRequest&)>;

}  // namespace orvik
