#include "engine_switches.hpp"

#include <QQuickWindow>
#include <QtGlobal>
#include <algorithm>
#include <optional>

#include "installed_beside.hpp"
#include "malloc_arenas.hpp"

namespace orvik {
namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";
constexpr char kProcessVariable[] = "QTWEBENGINEPROCESS_PATH";
constexpr char kWebProcessName[] = "orvik-web-process";
constexpr char kArenaMaxVariable[] = "MALLOC_ARENA_MAX";

std::optional<std::string> env_value(const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional<std::string>(qgetenv(name).toStdString())
                                           : std::nullopt;
}

void put_env(const char* name, const std::optional<std::string>& value) {
    if (value)
        qputenv(name, QByteArray::fromStdString(*value));
    else
        qunsetenv(name);
}

// The user's QTWEBENGINE_CHROMIUM_FLAGS while ours stand in the environment for the engine, whether
// the engine's child process is ours there, and whether MALLOC_ARENA_MAX is ours (the user set
// none) for the engine's processes to start with.
struct PendingRestore {
    bool active = false;
    std::optional<std::string> user_flags;
    bool process_set = false;
    bool arena_max_ours = false;
};
PendingRestore g_restore;
std::optional<std::filesystem::path> g_web_process;

// The engine's own reading of the variable: words split at spaces, a double-quoted stretch kept
// whole (the quotes dropped).
std::vector<std::string> split_flags(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, in_word = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word && !word.empty()) out.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word && !word.empty()) out.push_back(std::move(word));
    return out;
}

// A word the engine's reading gives back whole: a value with spaces goes in quotes.
std::string quoted_word(const std::string& arg) {
    if (arg.find(' ') == std::string::npos) return arg;
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return '"' + arg + '"';
    return arg.substr(0, eq + 1) + '"' + arg.substr(eq + 1) + '"';
}

std::vector<std::string> split_on(const std::string& text, char sep) {
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto to = std::min(text.find(sep, from), text.size());
        if (to > from) items.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return items;
}

std::string joined(const std::vector<std::string>& items, char sep) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : std::string(1, sep)) + item;
    return text;
}

// One word of the command line: "--name=value", or a word that is no switch (empty name).
struct Word {
    std::string name;
    std::string value;
    std::string text;
    bool rebuilt = false;  // text no longer says value

    explicit Word(std::string arg) : text(std::move(arg)) {
        if (text.size() < 2 || text[0] != '-') return;
        const auto start = text.find_first_not_of('-');
        const auto eq = text.find('=');
        if (start == std::string::npos || start > eq) return;
        name = text.substr(start, eq == std::string::npos ? std::string::npos : eq - start);
        if (eq != std::string::npos) value = text.substr(eq + 1);
    }

    void set_items(const std::vector<std::string>& items, char sep) {
        value = joined(items, sep);
        rebuilt = true;
    }
};

bool is_feature_list(const std::string& name) {
    return name == "enable-features" || name == "disable-features";
}

// `items` with `more` added after them, each once.
std::vector<std::string> with(std::vector<std::string> items,
                              const std::vector<std::string>& more) {
    for (const auto& m : more)
        if (std::find(items.begin(), items.end(), m) == items.end()) items.push_back(m);
    return items;
}

std::vector<std::string> without(std::vector<std::string> items,
                                 const std::vector<std::string>& gone) {
    std::erase_if(items, [&](const std::string& i) {
        return std::find(gone.begin(), gone.end(), i) != gone.end();
    });
    return items;
}

}  // namespace

std::vector<std::string> engine_switches() {
    return {
        // Only renderers are ever started (the GPU, network and audio services run inside the
        // program), and they come from the sandboxed zygote: the second, unsandboxed zygote
        // would be a process that serves nothing.
        "--no-unsandboxed-zygote",
        // The audio service runs inside the program like the GPU and network services: a call
        // otherwise starts a process of its own for it that stays until the program ends.
        // A softphone spends its day behind a hidden window: five minutes after it was hidden
        // the engine would wake the page's timers about once a minute, and the line's liveness
        // checks and the call watchdogs would lose their timing. Ordinary background throttling
        // stays: a hidden page's timers are still woken at most once a second.
        "--disable-features=AudioServiceOutOfProcess,IntensiveWakeUpThrottling",
    };
}

std::string merge_chromium_flags(const std::vector<std::string>& ours, std::string_view user) {
    std::vector<Word> words(ours.begin(), ours.end());
    const auto find = [&words](const std::string& name) {
        return std::find_if(words.begin(), words.end(),
                            [&](const Word& w) { return !name.empty() && w.name == name; });
    };
    for (auto& arg : split_flags(user)) {
        Word theirs(std::move(arg));
        const auto mine = find(theirs.name);
        if (is_feature_list(theirs.name)) {
            const auto named = split_on(theirs.value, ',');
            const auto other =
                find(theirs.name == "enable-features" ? "disable-features" : "enable-features");
            if (other != words.end())
                other->set_items(without(split_on(other->value, ','), named), ',');
            if (mine != words.end())
                mine->set_items(with(split_on(mine->value, ','), named), ',');
            else
                words.push_back(std::move(theirs));
        } else if (theirs.name == "js-flags" && mine != words.end()) {
            mine->set_items(with(split_on(mine->value, ' '), split_on(theirs.value, ' ')), ' ');
        } else {
            if (mine != words.end()) words.erase(mine);
            words.push_back(std::move(theirs));
        }
    }
    std::vector<std::string> out;
    for (const auto& w : words) {
        if (!w.rebuilt)
            out.push_back(quoted_word(w.text));
        else if (!w.value.empty())  // a list we emptied goes entirely
            out.push_back(quoted_word("--" + w.name + "=" + w.value));
    }
    return joined(out, ' ');
}

std::optional<std::filesystem::path> web_process_beside(const std::filesystem::path& executable) {
    return installed_beside(executable, kWebProcessName, "libexec");
}

std::optional<std::filesystem::path> own_web_process() { return g_web_process; }

bool gpu_device_present(const std::filesystem::path& dri) {
#if defined(Q_OS_LINUX)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dri, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
#else
    Q_UNUSED(dri);
    return true;
#endif
}

EngineStart::EngineStart() {
    g_restore.active = true;
    g_restore.user_flags = env_value(kFlagsVariable);
    qputenv(kFlagsVariable, QByteArray::fromStdString(merge_chromium_flags(
                                engine_switches(), g_restore.user_flags.value_or(""))));
    // A child process of the user's choosing stays theirs; without ours beside the program (a test
    // build elsewhere) the engine starts its own.
    if (!qEnvironmentVariableIsSet(kProcessVariable)) {
        if (const auto process = web_process_beside(own_executable())) {
            qputenv(kProcessVariable, QByteArray::fromStdString(process->string()));
            g_restore.process_set = true;
            g_web_process = process;
        }
    }
#if defined(Q_OS_LINUX)
    // The engine's processes limit their allocator's arenas as the program does.
    if (const auto arena_max = engine_arena_max(allocator_environment())) {
        g_restore.arena_max_ours = true;
        qputenv(kArenaMaxVariable, QByteArray::fromStdString(*arena_max));
    }
#endif

    // A user who chose a rendering path of their own keeps it.
    const bool chosen = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
                        qEnvironmentVariableIsSet("QSG_RHI_BACKEND") ||
                        qEnvironmentVariableIsSet(kGlIntegrationVariable);
    if (!chosen && !gpu_device_present()) {
        // Without a GPU every GL context is the CPU emulating one (llvmpipe): the view and the
        // engine draw in software instead, and no GL driver is loaded.
        software_ = true;
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qputenv(kGlIntegrationVariable, "none");
        gl_integration_set_ = true;
    }
}

EngineStart::~EngineStart() {
    display_opened();
    engine_switches_read();
}

void EngineStart::display_opened() {
    if (gl_integration_set_) qunsetenv(kGlIntegrationVariable);
    gl_integration_set_ = false;
}

void engine_switches_read() {
    if (!g_restore.active) return;
    g_restore.active = false;
    put_env(kFlagsVariable, g_restore.user_flags);
    if (g_restore.process_set) qunsetenv(kProcessVariable);
    g_restore.process_set = false;
    if (g_restore.arena_max_ours) qunsetenv(kArenaMaxVariable);
    g_restore.arena_max_ours = false;
}

}  // namespace orvik
