// Links of the manifest's schemes: those the process was launched with, and
// later ones from the system as the event "deep-link://new-url".
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "plugin.hpp"

namespace orvik {

inline constexpr char kDeepLinkEvent[] = "deep-link://new-url";

// The arguments (program path excluded) that are URLs of one of the schemes.
std::vector<std::string> launch_links(const std::vector<std::string>& args,
                                      const std::vector<std::string>& schemes);

class DeepLinkPlugin : public QObject, public Plugin {
    Q_OBJECT
  public:
    std::string_view name() const override { return "deep-link"; }
    void setup(App& app) override;
    // The launch links, once; nothing when there were none.
    std::optional<std::vector<std::string>> get_current();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    App* app_ = nullptr;
    std::vector<std::string> current_;
};

}  // namespace orvik
