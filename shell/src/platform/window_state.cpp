/*
 * Converts window placement to and from JSON, and carries it between the state file and the
 * windows. setup loads the file into saved_, on_window_created applies the record with the
 * window's label, and on_exit copies saved_, updates the main window's record and writes the
 * result. flags_ selects which fields are applied and updated. Sizes are stored without the resize
 * border, which is added when applying and taken off when saving.
 */
#include "window_state.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "app.hpp"
#include "json_text.hpp"
#include "state_file.hpp"
#include "webview_window.hpp"

namespace orvik {

// All or nothing: one bad record rejects the whole text. An empty object is valid and gives an
// empty map.
std::optional<WindowStates> parse_window_states(std::string_view text) {
    const Json j = parse_json_text(text);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    WindowStates out;
    for (const auto& item : j.items()) {
        // Named, not bound: lambdas below capture it (clang before 16 cannot capture bindings).
        const Json& r = item.value();
        if (!r.is_object()) return std::nullopt;
        WindowStateRecord rec;
        // Wants a JSON integer, so 800.5 is refused. The range is checked before narrowing to int,
        // and its limit of a million keeps later sums of positions and sizes far from overflow.
        const auto integer = [&r](const char* key, int& field, bool non_negative) {
            const auto it = r.find(key);
            if (it == r.end() || !it->is_number_integer()) return false;
            const auto v = it->get<long long>();
            if (v < -1'000'000 || v > 1'000'000 || (non_negative && v < 0)) return false;
            field = static_cast<int>(v);
            return true;
        };
        const auto boolean = [&r](const char* key, bool& field) {
            const auto it = r.find(key);
            if (it == r.end() || !it->is_boolean()) return false;
            field = it->get<bool>();
            return true;
        };
        // All ten fields are required; the record's defaults never fill in for a missing one.
        if (!integer("width", rec.width, true) || !integer("height", rec.height, true) ||
            !integer("x", rec.x, false) || !integer("y", rec.y, false) ||
            !integer("prev_x", rec.prev_x, false) || !integer("prev_y", rec.prev_y, false) ||
            !boolean("maximized", rec.maximized) || !boolean("visible", rec.visible) ||
            !boolean("decorated", rec.decorated) || !boolean("fullscreen", rec.fullscreen))
            return std::nullopt;
        out[item.key()] = rec;
    }
    return out;
}

// Writes the keys that parse_window_states requires. A key newly required there would make it
// refuse files saved without that key.
std::string serialize_window_states(const WindowStates& states) {
    Json j = Json::object();
    for (const auto& [label, r] : states) {
        j[label] = Json{{"width", r.width},
                        {"height", r.height},
                        {"x", r.x},
                        {"y", r.y},
                        {"prev_x", r.prev_x},
                        {"prev_y", r.prev_y},
                        {"maximized", r.maximized},
                        {"visible", r.visible},
                        {"decorated", r.decorated},
                        {"fullscreen", r.fullscreen}};
    }
    return json_text(j, 2);
}

QRect fit_on_screens(const QRect& saved, const std::vector<QRect>& screens) {
    if (screens.empty()) return saved;
    QRegion shown;
    for (const QRect& s : screens) shown += s;
    // Subtracting the union of the screens lets a window that spans two adjoining screens stay
    // where it is.
    if ((QRegion(saved) - shown).isEmpty()) return saved;
    // The primary comes first and only a larger overlap replaces it, so it wins when no screen
    // overlaps, and ties go to the earlier screen.
    const QRect* target = &screens.front();
    qint64 best = 0;
    for (const QRect& s : screens) {
        const QRect overlap = s.intersected(saved);
        // Widened before multiplying, so the area cannot overflow an int.
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > best) best = area, target = &s;
    }
    // Shrinking first keeps each clamp's upper bound from falling below its lower one. An 800x600
    // window saved at (1800, 100) on a lone 1920x1080 screen at the origin has its left clamped to
    // 1919 - 800 + 1 = 1120, and its top stays at 100.
    QRect r(saved.topLeft(), saved.size().boundedTo(target->size()));
    r.moveLeft(std::clamp(r.left(), target->left(), target->right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), target->top(), target->bottom() - r.height() + 1));
    return r;
}

WindowStatePlugin::WindowStatePlugin(std::string file_name, int flags)
    : file_name_(std::move(file_name)), flags_(flags) {}

std::string WindowStatePlugin::path() const { return app_data_dir() + "/" + file_name_; }

void WindowStatePlugin::setup(App&) {
    const StateFileRead file = read_state_file(path());
    // A missing file is normal, as on a first run, and is not marked corrupt.
    if (file.kind == StateFileRead::Kind::Missing) return;
    auto states =
        file.kind == StateFileRead::Kind::Text ? parse_window_states(file.text) : std::nullopt;
    if (states)
        saved_ = std::move(*states);
    else
        found_corrupt_ = true;  // the window opens with its defaults
}

void WindowStatePlugin::on_window_created(const std::string& label, QWidget& window) {
    const auto it = saved_.find(label);
    if (it == saved_.end()) return;
    const WindowStateRecord& r = it->second;
    // Equality means a mismatch here, as one side says decorated and the other frameless.
    if ((flags_ & Decorations) &&
        r.decorated == bool(window.windowFlags() & Qt::FramelessWindowHint)) {
        // Changing a window flag hides a visible widget, so it has to be shown again.
        const bool shown = window.isVisible();
        window.setWindowFlag(Qt::FramelessWindowHint, !r.decorated);
        if (shown) window.show();
    }
    // The record holds the web view's size; the window adds its border.
    const auto* webview = dynamic_cast<const WebviewWindow*>(&window);
    const QMargins m = webview ? webview->resize_border() : QMargins();
    const QSize around(m.left() + m.right(), m.top() + m.bottom());
    if ((flags_ & Size) && r.width > 0 && r.height > 0)
        window.resize((QSize(r.width, r.height) + around).expandedTo(window.minimumSize()));
    if (flags_ & Position) {
        std::vector<QRect> screens;
        // fit_on_screens falls back to the first entry, so the primary goes in first and is
        // skipped in the loop.
        if (QScreen* primary = QGuiApplication::primaryScreen())
            screens.push_back(primary->availableGeometry());
        for (QScreen* s : QGuiApplication::screens())
            if (s != QGuiApplication::primaryScreen()) screens.push_back(s->availableGeometry());
        // Uses the window's current size, so the placement also works when the Size flag is off.
        const QRect placed = fit_on_screens(QRect(QPoint(r.x, r.y), window.size()), screens);
        // Fitting may have shrunk the window below its minimum; the minimum wins, even if part
        // then lies off the screen.
        window.resize(placed.size().expandedTo(window.minimumSize()));
        window.move(placed.topLeft());
    }
    // Comes after size and position, so that the window has its normal placement to return to.
    if ((flags_ & Maximized) && r.maximized) window.showMaximized();
    if ((flags_ & Fullscreen) && r.fullscreen) window.showFullScreen();
    // A window saved hidden is not hidden again; one saved visible is shown.
    if ((flags_ & Visible) && r.visible) window.show();
}

void WindowStatePlugin::on_exit(App& app) {
    // Starting from the loaded records keeps other labels, and the fields whose flags are off.
    WindowStates states = saved_;
    for (const std::string label : {"main"}) {
        WebviewWindow* w = app.window(label);
        if (!w) continue;
        // Creates a record with default values if none was loaded for this label.
        WindowStateRecord& r = states[label];
        const bool maximized = w->isMaximized(), fullscreen = w->isFullScreen();
        // Maximised or full-screen windows keep the normal placement to return to.
        const QRect normal = (maximized || fullscreen) ? w->normalGeometry() : w->geometry();
        if (flags_ & Size) {
            const QMargins m = w->resize_border();
            r.width = normal.width() - m.left() - m.right();
            r.height = normal.height() - m.top() - m.bottom();
        }
        if (flags_ & Position) {
            // Must precede the new x and y: a record loaded with x 100 and a window now at 250
            // gives prev_x 100 and x 250.
            r.prev_x = r.x;
            r.prev_y = r.y;
            r.x = normal.x();
            r.y = normal.y();
        }
        if (flags_ & Maximized) r.maximized = maximized;
        if (flags_ & Visible) r.visible = w->isVisible();
        if (flags_ & Decorations) r.decorated = !(w->windowFlags() & Qt::FramelessWindowHint);
        if (flags_ & Fullscreen) r.fullscreen = fullscreen;
    }
    // A corrupt file is kept beside the new one; if it cannot be, it stays as it is.
    if (found_corrupt_ && set_state_file_aside(path())) return;
    // Cleared so that a further call would not set the newly written file aside.
    found_corrupt_ = false;
    write_state_file(path(), serialize_window_states(states));
}

}  // namespace orvik
