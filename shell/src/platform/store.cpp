/*
 * Keeps JSON key-value stores in memory and answers the page commands that open, read, change and
 * save them. A load reads its file on the worker pool and registers the store under a new resource
 * id only when the result is back on the application's thread; later commands find it by that id.
 * Edits touch memory alone and mark the store dirty, and with auto-save on, a restarting timer
 * writes it out. Closing and exit write what such a store still holds unsaved. The table of open
 * stores has no lock, so it must be used on that one thread.
 */
#include "store.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <variant>

#include "app.hpp"
#include "json_text.hpp"
#include "state_file.hpp"

namespace orvik {

// The first rule broken gives the text. The ".." rule covers the whole name, so "a..b" is refused
// too, while ".hidden" passes.
std::optional<std::string> store_name_problem(std::string_view name) {
    if (name.empty()) return "the store path is empty";
    if (name == "." || name == "..") return "the store path is not a file name";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "the store path must be a file name without directories";
    // File calls taking a C string stop at a NUL, so "a.json\0x" would open a file other than the
    // one named here.
    if (name.find('\0') != std::string_view::npos) return "the store path holds a NUL byte";
    if (name.find("..") != std::string_view::npos) return "the store path must not contain \"..\"";
    // Counted in bytes, not characters: 128 two-byte letters make 256 and are refused.
    if (name.size() > 255) return "the store path is too long";
    return std::nullopt;
}

// The unsigned case comes first because the JSON library counts unsigned numbers as integers too;
// reading a huge one as signed could wrap it into range.
std::optional<int> store_rid(const Json& value) {
    // Read whole: 4294967297 is no store's id, not store 1's.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= std::uint64_t(INT_MAX)) return int(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= INT_MIN && v <= INT_MAX) return int(v);
    }
    return std::nullopt;
}

// Missing and corrupt are kept apart on purpose: a missing file lets a store start from its
// defaults, while a corrupt one throws, so no store is made whose save would replace it.
std::optional<Json> Store::read_file(const std::string& path) {
    StateFileRead file = read_state_file(path);
    if (file.kind == StateFileRead::Kind::Missing) return std::nullopt;
    if (file.kind == StateFileRead::Kind::Corrupt)
        throw std::runtime_error("store file " + file.why);
    // Too deep a file is as corrupt as a broken one: refused and left as it is.
    Json j = parse_json_text(file.text);
    // Valid JSON such as [1,2] is refused as well, because the store looks its keys up in an
    // object.
    if (j.is_discarded() || !j.is_object())
        throw std::runtime_error("store file " + path + " does not hold a JSON object");
    return j;
}

// The path is copied, not moved, into the first argument: arguments are evaluated in no fixed
// order, and read_file still needs it.
Store::Store(std::string path, Json defaults) : Store(path, std::move(defaults), read_file(path)) {}

// File content replaces the defaults and is not merged with them: {"a":1} over defaults
// {"a":0,"b":2} leaves no "b". data_ may copy defaults_ only because defaults_ is declared before
// it.
Store::Store(std::string path, Json defaults, std::optional<Json> content)
    : path_(std::move(path)),
      defaults_(defaults.is_object() ? std::move(defaults) : Json::object()),
      data_(content ? std::move(*content) : defaults_) {}

void Store::set(const std::string& key, Json value) {
    data_[key] = std::move(value);
    dirty_ = true;
}

// Removing an absent key does not mark the store dirty, nor does it clear the mark of an earlier
// unsaved change.
bool Store::remove(const std::string& key) {
    const bool had = data_.erase(key) > 0;
    dirty_ = dirty_ || had;
    return had;
}

// The defaults are kept, so a later reset can still bring them back.
void Store::clear() {
    data_ = Json::object();
    dirty_ = true;
}

void Store::reset() {
    data_ = defaults_;
    dirty_ = true;
}

void Store::reload() { reloaded(read_file(path_)); }

// Unsaved changes are dropped. If the file has gone, the defaults take its place, as on a first
// load.
void Store::reloaded(std::optional<Json> content) {
    data_ = content ? std::move(*content) : defaults_;
    dirty_ = false;
}

// The dirty mark falls only after the write succeeded, so a failed save is still pending for the
// timer, close or exit.
void Store::save() {
    if (const auto why = write_state_file(path_, json_text(data_, 2)))
        throw std::runtime_error("cannot write store file " + path_ + ": " + *why);
    dirty_ = false;
}

namespace {

// A read on the worker pool: the file's content, or why it is unusable.
using FileRead = std::variant<std::optional<Json>, std::string>;

// Runs `done` with the result on the application's thread, or not at all if `context` has been
// destroyed by then.
template <class Done>
void read_off_thread(QObject* context, std::string path, Done done) {
    QThreadPool::globalInstance()->start(
        [guard = QPointer<QObject>(context), path = std::move(path), done = std::move(done)] {
            FileRead read;
            try {
                read = Store::read_file(path);
            } catch (const std::exception& e) {
                read = std::string(e.what());
            }
            // Posted to the application object because `context` may die while the worker runs.
            // The guard is tested on the receiving thread, where the context is also destroyed, so
            // it cannot vanish between test and call.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, read = std::move(read), done] {
                    if (guard) done(read);
                },
                Qt::QueuedConnection);
        });
}

}  // namespace

StorePlugin::StorePlugin(std::string directory, std::vector<std::string> reserved)
    : directory_(std::move(directory)),
      reserved_(std::move(reserved)),
      context_(std::make_unique<QObject>()) {}
// Defined here because the header only declares QTimer, and destroying the entries needs the
// complete type.
StorePlugin::~StorePlugin() = default;

void StorePlugin::setup(App&) {
    if (directory_.empty()) directory_ = app_data_dir();
}

bool StorePlugin::handle(App&, const std::string& command, const Invocation& call) {
    return handle_call(command, call);
}

// On null the call has already been rejected, so the caller must not answer again. The pointer
// stays good until that store is erased, since map elements do not move.
StorePlugin::Entry* StorePlugin::entry(const Invocation& call) {
    const auto it = call.args.find("rid");
    if (it == call.args.end() || !it->is_number_integer()) {
        call.responder.reject("invalid args `rid` for command `" + call.command + "`: command " +
                              call.command + " missing required key rid");
        return nullptr;
    }
    const auto rid = store_rid(*it);
    // An integer outside int, or an id not open, ends in the second message; a fraction such as
    // 1.5 already got the first.
    const auto found = rid ? stores_.find(*rid) : stores_.end();
    if (found == stores_.end()) {
        call.responder.reject("resource id " + it->dump() + " is invalid");
        return nullptr;
    }
    return &found->second;
}

// Each change restarts the single-shot timer, so a burst gives one write: with 100 ms, changes at
// 0, 60 and 120 ms are saved at about 220 ms.
void StorePlugin::changed(Entry& e) {
    if (e.auto_save.count() <= 0) return;
    if (!e.timer) {
        e.timer = std::make_unique<QTimer>();
        e.timer->setSingleShot(true);
        // The store lives on the heap, so this pointer survives moves of the entry. The timer is
        // declared after the store and thus destroyed before it.
        Store* store = e.store.get();
        QObject::connect(e.timer.get(), &QTimer::timeout, [store] {
            try {
                store->save();
            } catch (const std::exception&) {
                // Kept in memory; the next change or exit tries again.
            }
        });
    }
    e.timer->start(e.auto_save);
}

// True means the command belongs here, even when it was rejected; false leaves it to others.
bool StorePlugin::handle_call(const std::string& command, const Invocation& call) {
    if (command == "load" || command == "get_store") {
        const auto path = string_arg(call, "path");
        if (!path) return true;
        if (auto problem = store_name_problem(*path)) {
            call.responder.reject("invalid store path \"" + *path + "\": " + *problem);
            return true;
        }
        // Without regard to case: the file systems of macOS ignore it.
        const auto same_name = [&path](const std::string& name) {
            return QString::fromStdString(name).compare(QString::fromStdString(*path),
                                                        Qt::CaseInsensitive) == 0;
        };
        if (std::any_of(reserved_.begin(), reserved_.end(), same_name)) {
            call.responder.reject("invalid store path \"" + *path +
                                  "\": the file belongs to the program");
            return true;
        }
        const std::string full = directory_ + "/" + *path;
        // Ids start at 1, so 0 can mean "not open". A file already open keeps its store and
        // settings, and the new options are ignored.
        if (const int rid = rid_of(full)) {
            call.responder.resolve(rid);
            return true;
        }
        if (command == "get_store")
            call.responder.resolve(nullptr);
        else
            load(call, full);
        return true;
    }

    static const std::initializer_list<std::string_view> kRidCommands = {
        "set",  "get",    "has",     "delete", "clear",  "reset",
        "keys", "values", "entries", "length", "reload", "save"};
    // Checked before the id, so an unknown command is passed on instead of rejected for a missing
    // rid. The last branch below takes whatever is left of the list as "save": a name added there
    // needs its own branch.
    if (std::find(kRidCommands.begin(), kRidCommands.end(), command) == kRidCommands.end())
        return false;
    Entry* e = entry(call);
    if (!e) return true;
    Store& s = *e->store;
    try {
        if (command == "set") {
            const auto key = string_arg(call, "key");
            if (!key) return true;
            const auto v = call.args.find("value");
            s.set(*key, v == call.args.end() ? Json(nullptr) : *v);
            changed(*e);
            call.responder.resolve(nullptr);
        } else if (command == "get" || command == "has") {
            const auto key = string_arg(call, "key");
            if (!key) return true;
            const auto it = s.data().find(*key);
            const bool exists = it != s.data().end();
            // "get" answers with a pair, so that a stored null, [null,true], differs from an
            // absent key, [null,false].
            if (command == "has")
                call.responder.resolve(exists);
            else
                call.responder.resolve(Json::array({exists ? *it : Json(nullptr), exists}));
        } else if (command == "delete") {
            const auto key = string_arg(call, "key");
            if (!key) return true;
            const bool had = s.remove(*key);
            if (had) changed(*e);
            call.responder.resolve(had);
        } else if (command == "clear" || command == "reset") {
            command == "clear" ? s.clear() : s.reset();
            changed(*e);
            call.responder.resolve(nullptr);
        } else if (command == "keys" || command == "values" || command == "entries") {
            Json out = Json::array();
            for (const auto& [k, v] : s.data().items()) {
                if (command == "keys")
                    out.push_back(k);
                else if (command == "values")
                    out.push_back(v);
                else
                    out.push_back(Json::array({k, v}));
            }
            call.responder.resolve(out);
        } else if (command == "length") {
            call.responder.resolve(s.data().size());
        } else if (command == "reload") {
            // entry() has already accepted this id, so neither the dereference nor the lookup in
            // reload can fail. The answer comes later, from the worker's result.
            reload(*store_rid(call.args.at("rid")), call);
        } else {
            s.save();
            call.responder.resolve(nullptr);
        }
    } catch (const std::exception& ex) {
        call.responder.reject(ex.what());
    }
    return true;
}

int StorePlugin::rid_of(const std::string& full) const {
    for (const auto& [rid, e] : stores_)
        if (e.store->path() == full) return rid;
    return 0;
}

// The options and the responder are copied into the callback, because the answer is given after
// this call has returned.
void StorePlugin::load(const Invocation& call, std::string full) {
    Json defaults = Json::object();
    std::chrono::milliseconds auto_save{100};
    if (const auto o = call.args.find("options"); o != call.args.end() && o->is_object()) {
        if (const auto d = o->find("defaults"); d != o->end() && d->is_object()) defaults = *d;
        if (const auto a = o->find("autoSave"); a != o->end()) {
            // True gives 100 ms, false turns auto-save off, 250 gives 250 ms; another type keeps
            // the 100 ms default.
            if (a->is_boolean()) auto_save = std::chrono::milliseconds(a->get<bool>() ? 100 : 0);
            if (a->is_number_unsigned()) auto_save = std::chrono::milliseconds(a->get<unsigned>());
        }
    }
    // Capturing `this` relies on context_, which the plug-in owns: once it is gone the callback is
    // skipped. A second load may start before the first is registered; it then gets the first
    // one's id, and its own read and options are dropped.
    read_off_thread(
        context_.get(), full,
        [this, full, defaults = std::move(defaults), auto_save,
         responder = call.responder](const FileRead& read) {
            // Two loads of one file at once give one store.
            if (const int rid = rid_of(full)) return responder.resolve(rid);
            // A failed load registers nothing and uses up no id, so a later load reads the file
            // afresh.
            if (const auto* why = std::get_if<std::string>(&read)) return responder.reject(*why);
            const int rid = next_rid_++;
            stores_[rid] =
                Entry{std::make_unique<Store>(full, defaults, std::get<std::optional<Json>>(read)),
                      auto_save, nullptr};
            responder.resolve(rid);
        });
}

void StorePlugin::reload(int rid, const Invocation& call) {
    read_off_thread(
        context_.get(), stores_.at(rid).store->path(),
        [this, rid, responder = call.responder](const FileRead& read) {
            // Looked up again because the store may have been closed while the file was read.
            const auto it = stores_.find(rid);
            if (it == stores_.end())
                return responder.reject("resource id " + std::to_string(rid) + " is invalid");
            // A failed read leaves the store's data and its dirty mark as they were.
            if (const auto* why = std::get_if<std::string>(&read)) return responder.reject(*why);
            it->second.store->reloaded(std::get<std::optional<Json>>(read));
            responder.resolve(nullptr);
        });
}

// With auto-save off, unsaved changes are dropped. Erasing the entry also destroys its timer, so
// no save fires afterwards; a failed last save does not keep the store open.
void StorePlugin::close(int rid) {
    const auto it = stores_.find(rid);
    if (it == stores_.end()) return;
    if (it->second.store->dirty() && it->second.auto_save.count() > 0) {
        try {
            it->second.store->save();
        } catch (const std::exception&) {
        }
    }
    stores_.erase(it);
}

// Saves still waiting on a timer are made here without waiting for it. One failing store does not
// stop the rest.
void StorePlugin::on_exit(App&) {
    for (auto& [rid, e] : stores_) {
        if (!e.store->dirty() || e.auto_save.count() <= 0) continue;
        try {
            e.store->save();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace orvik
