// GIO's default applications against a private XDG tree. GIO reads the XDG
// variables once per process, so they are set in main before anything runs.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "default_handler_commands.hpp"

namespace fs = std::filesystem;

namespace orvik {
namespace {

fs::path g_root;

fs::path config_home() { return g_root / "config"; }
fs::path applications() { return g_root / "data" / "applications"; }

void install_desktop_entry(const std::string& id) {
    fs::create_directories(applications());
    std::ofstream(applications() / id) << "[Desktop Entry]\nType=Application\nName=" << id
                                       << "\nExec=/bin/true %u\n"
                                          "MimeType=x-scheme-handler/tel;x-scheme-handler/sip;"
                                          "x-scheme-handler/sips;\n";
}

std::string mimeapps() {
    std::ifstream in(config_home() / "mimeapps.list");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DefaultHandlerGio, StatusSetAndFailure) {
    // GIO indexes the desktop entries on first use, so they exist before that.
    install_desktop_entry("other-dialer.desktop");
    install_desktop_entry("com.korvanet.orvik.desktop");
    install_desktop_entry("COM.KORVANET.ORVIK.desktop");
    install_desktop_entry("com.korvanet.orvik.desktop-beta.desktop");
    install_desktop_entry("com.korvanet.orvi.desktop");
    auto handler = make_platform_default_handler("com.korvanet.orvik");
    EXPECT_EQ(handler->own_id(), "com.korvanet.orvik.desktop");

    // Without an entry and without a program to write one for, tel fails first, in the
    // system's generic terms.
    auto nameless = make_platform_default_handler("com.korvanet.nameless");
    const auto missing = make_default_dial_handler_answer(*nameless);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing),
              "the system's default handler for tel links could not be set: the program's "
              "desktop entry is not installed");

    fs::create_directories(config_home());
    std::ofstream(config_home() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/tel=other-dialer.desktop\n";
    EXPECT_EQ(dial_handler_status_answer(*handler).dump(),
              R"({"platform":"linux","isDefault":false})");

    // Desktop ids are compared exactly: another case, a longer or a shorter id is another program.
    for (const char* near :
         {"COM.KORVANET.ORVIK.desktop", "com.korvanet.orvik.desktop-beta.desktop",
          "com.korvanet.orvi.desktop"}) {
        ASSERT_EQ(handler->set("tel", near), 0) << near;
        ASSERT_EQ(handler->query("tel"), std::optional<std::string>(near));
        EXPECT_EQ(dial_handler_status_answer(*handler).dump(),
                  R"({"platform":"linux","isDefault":false})")
            << near;
    }

    const auto made = make_default_dial_handler_answer(*handler);
    ASSERT_TRUE(std::holds_alternative<bool>(made)) << std::get<std::string>(made);
    EXPECT_TRUE(std::get<bool>(made));
    const std::string list = mimeapps();
    for (const char* scheme : {"tel", "sip", "sips"})
        EXPECT_NE(
            list.find(std::string("x-scheme-handler/") + scheme + "=com.korvanet.orvik.desktop"),
            std::string::npos)
            << list;
    EXPECT_EQ(dial_handler_status_answer(*handler).dump(),
              R"({"platform":"linux","isDefault":true})");

    // A mimeapps.list that cannot be replaced (here a directory) makes the system call fail.
    fs::remove(config_home() / "mimeapps.list");
    fs::create_directories(config_home() / "mimeapps.list");
    const auto refused = make_default_dial_handler_answer(*handler);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused).rfind(
                  "the system's default handler for tel links could not be set: ", 0),
              0u)
        << std::get<std::string>(refused);
    EXPECT_EQ(std::get<std::string>(refused).find("LSSet"), std::string::npos);
    fs::remove(config_home() / "mimeapps.list");
}

// A build run from its build tree has no installed entry: the user's own is written,
// starting the running program, and the three defaults name it.
TEST(DefaultHandlerGio, AnUninstalledBuildWritesTheUsersOwnEntryFirst) {
    // The system takes an entry only when its program exists.
    const fs::path dir = g_root / "build tree" / "$HOME \"quoted\"";
    fs::create_directories(dir);
    const std::string program = (dir / "orvik-phone").string();
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    auto handler = make_platform_default_handler("com.korvanet.buildtree", program);
    const fs::path entry = applications() / "com.korvanet.buildtree.desktop";
    ASSERT_FALSE(fs::exists(entry));
    const auto made = make_default_dial_handler_answer(*handler);
    ASSERT_TRUE(std::holds_alternative<bool>(made)) << std::get<std::string>(made);
    EXPECT_TRUE(std::get<bool>(made));
    const std::string list = mimeapps();
    for (const char* scheme : {"tel", "sip", "sips"})
        EXPECT_NE(list.find(std::string("x-scheme-handler/") + scheme +
                            "=com.korvanet.buildtree.desktop"),
                  std::string::npos)
            << list;

    // The system reads back the running program and the three scheme types.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_TRUE(info);
    gchar** argv = nullptr;
    ASSERT_TRUE(
        g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), nullptr, &argv, nullptr));
    EXPECT_EQ(argv[0], program);
    EXPECT_STREQ(argv[1], "%u");
    g_strfreev(argv);
    gchar* types = g_desktop_app_info_get_string(info, "MimeType");
    EXPECT_STREQ(types, "x-scheme-handler/tel;x-scheme-handler/sip;x-scheme-handler/sips;");
    g_free(types);
    g_object_unref(info);

    // Once written, the entry is the program's: a second time changes nothing.
    const auto again = make_default_dial_handler_answer(*handler);
    EXPECT_TRUE(std::holds_alternative<bool>(again) && std::get<bool>(again));
}

// Where the program's link handler is installed (beside it, or in the libexec folder next to its
// own), the entry starts the handler: a link then reaches a running program without loading it.
TEST(DefaultHandlerGio, TheEntryStartsTheLinkHandlerInstalledWithTheProgram) {
    struct Layout {
        const char* name;
        const char* program;
        const char* handler;
    };
    for (const Layout& l :
         {Layout{"side by side", "build/orvik-phone", "build/orvik-phone-link"},
          Layout{"installed", "usr/bin/orvik-phone", "usr/libexec/orvik-phone-link"}}) {
        const fs::path root = g_root / "layouts" / l.name;
        const std::string identifier =
            std::string("com.korvanet.layout") + std::to_string(l.name[0]);
        for (const char* file : {l.program, l.handler}) {
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << "#!/bin/sh\n";
            fs::permissions(root / file, fs::perms::owner_all);
        }
        auto handler = make_platform_default_handler(identifier, (root / l.program).string());
        const auto made = make_default_dial_handler_answer(*handler);
        ASSERT_TRUE(std::holds_alternative<bool>(made))
            << l.name << ": " << std::get<std::string>(made);
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(
            (applications() / (identifier + ".desktop")).c_str());
        ASSERT_TRUE(info) << l.name;
        gchar** argv = nullptr;
        ASSERT_TRUE(g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), nullptr, &argv,
                                       nullptr));
        EXPECT_EQ(argv[0], (root / l.handler).string()) << l.name;
        g_strfreev(argv);
        g_object_unref(info);
    }
}

}  // namespace
}  // namespace orvik

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/orvik-xdg-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    orvik::g_root = tmpl;
    setenv("XDG_CONFIG_HOME", (orvik::g_root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (orvik::g_root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (orvik::g_root / "sysdata").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (orvik::g_root / "sysconfig").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    fs::remove_all(orvik::g_root);
    return rc;
}
