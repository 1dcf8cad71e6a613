/*
 * Answers the app's own commands: secrets kept in the keychain, the waiting dial link, and the
 * default phone-link handler. command_dispatcher picks the work by command name, and the result
 * travels back through the call's responder, not through the return value. The secret commands
 * answer from the keychain's callback and the handler commands from a worker thread, so each of
 * those keeps its own copy of the responder.
 */
#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <array>

#include "default_handler_commands.hpp"
#include "dial_link.hpp"
#include "platform/keychain.hpp"
#include "shell_handlers.hpp"

namespace orvik {
namespace {

void secret_get(App& app, const Invocation& call) {
    const auto key = string_arg(call, "key");
    if (!key) return;
    // The callback holds a copy of the responder, so it does not depend on the call reference
    // still being valid when the keychain answers.
    Keychain(app.context().identifier).read(*key, [responder = call.responder](const auto& out) {
        // An unreadable item looks like a missing one to the caller.
        responder.resolve(out.kind == KeychainOutcome::Kind::Ok ? Json(out.text) : Json(nullptr));
    });
}

void secret_set(App& app, const Invocation& call) {
    const auto key = string_arg(call, "key");
    if (!key) return;
    const auto value = string_arg(call, "value");
    if (!value) return;
    Keychain(app.context().identifier)
        .write(*key, *value, [responder = call.responder](const auto& out) {
            // Ok alone counts as written; any other outcome rejects with its text, whereas
            // secret_get turns one into null.
            if (out.kind == KeychainOutcome::Kind::Ok)
                responder.resolve(nullptr);
            else
                responder.reject(out.text);
        });
}

void secret_delete(App& app, const Invocation& call) {
    const auto key = string_arg(call, "key");
    if (!key) return;
    Keychain(app.context().identifier).remove(*key, [responder = call.responder](const auto& out) {
        // The test is the reverse of the one in secret_set: only Failure rejects, and any other
        // outcome counts as deleted.
        if (out.kind == KeychainOutcome::Kind::Failure)
            responder.reject(out.text);
        else
            responder.resolve(nullptr);
    });
}

// The default-handler bodies query the system and may block; they run on the
// worker pool and answer from there.
template <class Body>
void on_worker(App& app, const Invocation& call, Body body) {
    // The identifier, program path and responder are copied into the job before it is queued, so
    // the worker thread touches neither app nor call.
    QThreadPool::globalInstance()->start(
        [identifier = app.context().identifier,
         program = QCoreApplication::applicationFilePath().toStdString(),
         responder = call.responder, body] {
            // The handler is made on the worker and destroyed when the job ends, so a body must
            // not keep a reference to it.
            auto handler = make_platform_default_handler(identifier, program);
            body(*handler, responder);
        });
}

}  // namespace

// True means the name is known, even if the call was rejected. False leaves the responder unused,
// so the caller still has to answer.
bool command_dispatcher(App& app, const Invocation& call) {
    const std::string& name = call.command;
    if (name == "secret_get") {
        secret_get(app, call);
    } else if (name == "secret_set") {
        secret_set(app, call);
    } else if (name == "secret_delete") {
        secret_delete(app, call);
    } else if (name == "take_pending_dial_link") {
        // Taking empties the slot: a second call gets null until another link is accepted.
        const auto link = dial_intake().take_pending();
        call.responder.resolve(link ? Json(*link) : Json(nullptr));
    } else if (name == "dial_handler_status") {
        on_worker(app, call, [](DefaultHandler& h, const Responder& r) {
            r.resolve(dial_handler_status_answer(h));
        });
    } else if (name == "make_default_dial_handler") {
        on_worker(app, call, [](DefaultHandler& h, const Responder& r) {
            const auto out = make_default_dial_handler_answer(h);
            // A bool resolves even when it is false, meaning the change went through but another
            // program is still the default; only failure text rejects.
            if (const bool* is_default = std::get_if<bool>(&out))
                r.resolve(*is_default);
            else
                r.reject(std::get<std::string>(out));
        });
    } else if (name == "open_default_apps_settings") {
        call.responder.reject("unsupported");
    } else {
        return false;
    }
    return true;
}

}  // namespace orvik
