// Key-value store files in the app data directory, pretty-printed JSON.
#pragma once

#include <QObject>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin.hpp"

class QTimer;

namespace orvik {

// Nothing for an acceptable store name, else why it is refused. A name is a
// plain file name: no directory part, no "..", nothing absolute.
std::optional<std::string> store_name_problem(std::string_view name);

// A store's resource id as a page sends it, read whole: nothing for a value that is no int.
std::optional<int> store_rid(const Json& value);

class Store {
  public:
    // The file's object, or nothing when there is no file. Throws std::runtime_error
    // when it is corrupt (see read_state_file) or holds no JSON object; the file is
    // then left untouched. Safe on any thread.
    static std::optional<Json> read_file(const std::string& path);

    // Throws like read_file.
    Store(std::string path, Json defaults);
    // With the file's content as read_file gave it.
    Store(std::string path, Json defaults, std::optional<Json> content);

    const std::string& path() const { return path_; }
    const Json& data() const { return data_; }
    bool dirty() const { return dirty_; }

    void set(const std::string& key, Json value);
    bool remove(const std::string& key);
    void clear();
    void reset();
    void reload();                               // throws like the constructor
    void reloaded(std::optional<Json> content);  // the same with a read_file done elsewhere
    void save();  // throws std::runtime_error; writes atomically, never through a link

  private:
    std::string path_;
    Json defaults_;
    Json data_;
    bool dirty_ = false;
};

class StorePlugin : public Plugin {
  public:
    // Files are read on the worker pool and the answer given back on the thread that
    // owns the plug-in (the main thread), so a large file never holds the window.
    // directory: empty means the app data directory, resolved at setup. reserved: the names of
    // files there that belong to the program itself (the window state), which no page opens.
    explicit StorePlugin(std::string directory = {}, std::vector<std::string> reserved = {});
    ~StorePlugin() override;

    std::string_view name() const override { return "store"; }
    void setup(App& app) override;
    bool handle(App& app, const std::string& command, const Invocation& call) override;
    void on_exit(App& app) override;
    void close(int rid);
    // The command logic without an App, for callers that have none.
    bool handle_call(const std::string& command, const Invocation& call);

  private:
    struct Entry {
        std::unique_ptr<Store> store;
        std::chrono::milliseconds auto_save{0};  // zero: off
        std::unique_ptr<QTimer> timer;
    };
    Entry* entry(const Invocation& call);
    void changed(Entry& e);
    void load(const Invocation& call, std::string full);
    void reload(int rid, const Invocation& call);
    int rid_of(const std::string& full) const;
    std::string directory_;
    std::vector<std::string> reserved_;
    std::unique_ptr<QObject> context_;  // answers from workers land here, unless it is gone
    std::map<int, Entry> stores_;
    int next_rid_ = 1;
};

}  // namespace orvik
