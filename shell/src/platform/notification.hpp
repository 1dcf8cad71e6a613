// System notifications with a title and a body.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "plugin.hpp"

namespace orvik {

inline constexpr qsizetype kMaxNotificationTitle = 100;
inline constexpr qsizetype kMaxNotificationBody = 400;

struct NotificationText {
    QString title;
    QString body;
};

// What goes to the notification service. Titles are plain text there: made one
// line and cut. Bodies are cut and, where the service renders markup in them,
// escaped, so that tags in a caller's name or an SMS are shown as typed.
NotificationText notification_text(const QString& title, const QString& body, bool body_markup);

class NotificationPlugin : public Plugin {
  public:
    std::string_view name() const override { return "notification"; }
    bool handle(App& app, const std::string& command, const Invocation& call) override;
    QStringList page_scripts() const override;

  private:
    void show(App& app, const QString& title, const QString& body);
    // Whether the service renders body markup: asked once; what arrives before
    // the answer waits for it.
    std::optional<bool> body_markup_;
    bool asking_ = false;
    std::vector<std::pair<QString, QString>> waiting_;
};

}  // namespace orvik
