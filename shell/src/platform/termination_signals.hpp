#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace orvik {

// While alive, SIGTERM, SIGINT and SIGHUP end the event loop with an orderly quit instead of
// killing the process: the web profile then writes the page storage it still holds in memory
// and the plug-ins run their exit hooks, as after Quit in the menu. A session logout or a
// system shutdown ends the program this way.
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    TerminationSignals();
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orvik
