// Key-value store files in the app data directory, pretty-printed JSON.
#pragma once

#include <QObject>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugin.hpp"

class QTimer;

namespace orvik {

// Nothing for an acceptable store name, else why it is refused. A name is a
// plain file name: no directory part, no "..", nothing absolute.
std::optional<std::string> store_name_problem(std::string_view name);

class Store {
  public:
    // Throws std::runtime_error when the file exists but cannot be read or parsed;
    // the file is then left untouched.
    Store(std::string path, Json defaults);

    const std::string& path() const { return path_; }
    const Json& data() const { return data_; }
    bool dirty() const { return dirty_; }

    void set(const std::string& key, Json value);
    bool remove(const std::string& key);
    void clear();
    void reset();
    void reload();  // throws like the constructor
    void save();    // throws std::runtime_error; writes atomically

  private:
    std::string path_;
    Json defaults_;
    Json data_;
    bool dirty_ = false;
};

class StorePlugin : public Plugin {
  public:
    // directory: empty means the app data directory, resolved at setup.
    explicit StorePlugin(std::string directory = {});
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
    std::string directory_;
    std::map<int, Entry> stores_;
    int next_rid_ = 1;
};

}  // namespace orvik
