// One running instance per user: a later start hands over its arguments and
// working directory over a user-only local socket, then ends with status 0.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "plugin.hpp"

class QLocalServer;

namespace orvik {

struct SecondStart {
    QStringList args;
    QString cwd;
};

QByteArray encode_second_start(const SecondStart& start);
// Nothing for a malformed message.
std::optional<SecondStart> decode_second_start(const QByteArray& message);

class SingleInstancePlugin : public Plugin {
  public:
    using Callback = std::function<void(App&, const QStringList& args, const QString& cwd)>;
    explicit SingleInstancePlugin(Callback callback);
    ~SingleInstancePlugin() override;

    std::string_view name() const override { return "single-instance"; }
    // Throws EndProcess{0} after handing a second start over.
    void setup(App& app) override;
    void on_exit(App& app) override;

    // Stops listening (before a relaunch) and starts again if that failed.
    void release();
    void listen_again();

    static QString socket_path(const std::string& identifier);

  private:
    void accept_connection();
    Callback callback_;
    App* app_ = nullptr;
    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace orvik
