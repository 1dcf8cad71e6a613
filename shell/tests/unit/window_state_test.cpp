/*
 * Tests how window places are saved and restored. Records are written to JSON text and read back,
 * unusable text must give an empty result, and a saved rectangle is fitted onto the screens
 * present. The functions are called directly with text and rectangles, so no window or screen is
 * needed.
 */
#include <gtest/gtest.h>

#include "window_state.hpp"

namespace orvik {
namespace {

TEST(WindowState, RoundTripKeepsTheFieldOrder) {
    WindowStates states;
    // The numbers all differ, so two exchanged fields would show in the text.
    states["main"] = WindowStateRecord{600, 900, -20, 40, 10, 12, false, true, false, false};
    const std::string text = serialize_window_states(states);
    // The exact text is compared, with width before height, so a writer that sorts its keys by
    // name would fail here.
    EXPECT_EQ(
        text,
        "{\n  \"main\": {\n    \"width\": 600,\n    \"height\": 900,\n    \"x\": -20,\n"
        "    \"y\": 40,\n    \"prev_x\": 10,\n    \"prev_y\": 12,\n    \"maximized\": false,\n"
        "    \"visible\": true,\n    \"decorated\": false,\n    \"fullscreen\": false\n  }\n}");
    const auto back = parse_window_states(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("main").x, -20);
    EXPECT_EQ(back->at("main").width, 600);
    EXPECT_FALSE(back->at("main").decorated);
}

TEST(WindowState, DamagedFilesGiveTheDefaultWindow) {
    WindowStates states;
    states["main"] = WindowStateRecord{600, 900, 1, 2, 3, 4, false, true, false, false};
    const std::string good = serialize_window_states(states);
    // One unusable field or a missing one refuses the whole text; no field is filled in with a
    // default. Among the rows are a width given as text, a negative width, and 1e12, which is
    // beyond a 32-bit int.
    const std::vector<std::string> damaged = {
        "",
        good.substr(0, good.size() / 2),  // truncated
        "\x00\x01garbage",
        "[]",
        R"({"main": 5})",
        R"({"main": {"width": 600}})",  // fields missing
        R"({"main": {"width": "600", "height": 900, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
            "maximized": false, "visible": true, "decorated": false, "fullscreen": false}})",
        R"({"main": {"width": -1, "height": 900, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
            "maximized": false, "visible": true, "decorated": false, "fullscreen": false}})",
        R"({"main": {"width": 1e12, "height": 900, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
            "maximized": false, "visible": true, "decorated": false, "fullscreen": false}})",
    };
    for (const auto& text : damaged) EXPECT_FALSE(parse_window_states(text)) << text;
}

}  // namespace
}  // namespace orvik

namespace orvik {
namespace {

TEST(WindowState, SavedPlacesAreFittedOntoTheScreensThereAre) {
    const QRect primary(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    struct Case {
        const char* what;
        QRect saved;
        std::vector<QRect> screens;
        QRect expected;
    };
    // Rectangles are x, y, width, height. A window that is fully shown stays put, even across two
    // screens. Otherwise it is moved just far enough: with the second screen gone x becomes 1920 -
    // 488 = 1432, and below the right screen y becomes 1024 - 888 = 136. A height of 1400 is cut
    // to the screen's 1080. Without screens the place is returned unchanged.
    const std::vector<Case> cases = {
        {"on the primary", {40, 30, 488, 888}, {primary, right}, {40, 30, 488, 888}},
        {"on the second screen", {2000, 50, 488, 888}, {primary, right}, {2000, 50, 488, 888}},
        {"across both, all of it shown",
         {1800, 50, 488, 888},
         {primary, right},
         {1800, 50, 488, 888}},
        {"second screen gone", {2000, 50, 488, 888}, {primary}, {1432, 50, 488, 888}},
        {"far off every screen", {-9000, -9000, 488, 888}, {primary, right}, {0, 0, 488, 888}},
        {"half below the right screen",
         {2500, 600, 488, 888},
         {primary, right},
         {2500, 136, 488, 888}},
        {"taller than the screen there is", {10, 10, 488, 1400}, {primary}, {10, 0, 488, 1080}},
        {"no screens known", {5000, 5000, 488, 888}, {}, {5000, 5000, 488, 888}},
    };
    for (const auto& c : cases) EXPECT_EQ(fit_on_screens(c.saved, c.screens), c.expected) << c.what;
}

}  // namespace
}  // namespace orvik
