// The object a page of window main talks to over QWebChannel.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "call_admission.hpp"
#include "command.hpp"

class QWebEnginePage;

namespace orvik {

class Bridge : public QObject {
    Q_OBJECT
  public:
    // Serves the page of the window labelled window_label; its calls go to route.
    Bridge(const QWebEnginePage& page, std::string window_label, CallRoute route, QObject* parent);

    // From the page: one command call; answered later through `answered`, or refused at once
    // when the page has too many calls waiting or its arguments are too long.
    Q_INVOKABLE void invoke(int call_id, const QString& command, const QString& args_json);

    void emit_to_page(const QString& event, const QString& payload_json);

  signals:
    void answered(int call_id, bool ok, const QString& value_json);
    void eventEmitted(const QString& event, const QString& payload_json);

  private:
    const QWebEnginePage& page_;
    std::string window_label_;
    CallRoute route_;
    CallsInFlight in_flight_;
};

// A compiled-in resource's text; throws std::runtime_error when it is missing.
QString read_resource(const QString& path);

// The bridge's document-start script: the channel client, the two global
// names and the plug-ins' page scripts, all inside one origin check.
QString bridge_script(const QStringList& plugin_scripts);

}  // namespace orvik
