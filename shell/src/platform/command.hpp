// One command call from a page and its one-shot answer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvik {

using Json = nlohmann::ordered_json;

// Answers a call exactly once; later answers are dropped. Copies share the call,
// so a responder can travel into a worker task. A call whose last copy goes without an
// answer is rejected then: no page waits for it for ever, nor counts it among its calls in flight.
class Responder {
  public:
    static constexpr const char* kUnansweredText = "the shell ended the call without an answer";
    using Sink = std::function<void(bool ok, const Json& value)>;
    explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

    void resolve(const Json& value) const { answer(true, value); }
    void reject(const std::string& text) const { answer(false, Json(text)); }
    bool answered() const { return state_->done.load(); }

  private:
    struct State {
        explicit State(Sink s) : sink(std::move(s)) {}
        ~State() {
            if (!done.exchange(true)) sink(false, Json(kUnansweredText));
        }
        Sink sink;
        std::atomic<bool> done{false};
    };
    void answer(bool ok, const Json& value) const {
        if (!state_->done.exchange(true)) state_->sink(ok, value);
    }
    std::shared_ptr<State> state_;
};

struct Invocation {
    std::string command;
    Json args;  // always an object
    Responder responder;
    std::string window;  // label of the calling window
};

// Where a page's calls go, with the origin of the page that made them.
using CallRoute = std::function<void(const std::string& origin, Invocation call)>;

// Reads a named string argument. On failure the call is rejected with the
// bridge's text (naming key, command and reason) and nothing is answered.
std::optional<std::string> string_arg(const Invocation& call, const std::string& key);

// Same for arguments of any JSON type other than null.
std::optional<Json> value_arg(const Invocation& call, const std::string& key);

}  // namespace orvik
