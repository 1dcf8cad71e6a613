// Update checks, downloads and installs for the front end. The endpoint and the
// signature key are the manifest's; the archive's signature is checked here, and
// only bytes this plug-in downloaded and verified are ever installed.
#pragma once

#include <QString>
#include <map>
#include <memory>

#include "plugin.hpp"
#include "update_manifest.hpp"

class QNetworkAccessManager;

namespace orvik {

// Download progress goes to the page as this event: {rid, downloaded, total}.
inline constexpr const char* kUpdateProgressEvent = "orvik://update-progress";

class UpdaterPlugin : public Plugin {
  public:
    UpdaterPlugin();
    ~UpdaterPlugin() override;
    std::string_view name() const override { return "updater"; }
    void setup(App& app) override;
    bool handle(App& app, const std::string& command, const Invocation& call) override;

  private:
    struct Pending {
        update::Offer offer;
        std::shared_ptr<const std::string> verified_archive;  // set once downloaded and verified
    };

    void check(App& app, const Invocation& call);
    void download(App& app, const Invocation& call, bool then_install);
    void install(const Invocation& call);
    Pending* pending_of(const Invocation& call);

    std::unique_ptr<QNetworkAccessManager> network_;
    std::map<long long, Pending> pending_;
    long long next_rid_ = 1;
    QString program_path_;
};

}  // namespace orvik
