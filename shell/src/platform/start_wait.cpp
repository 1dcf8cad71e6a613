/*
 * Runs the claim on a worker thread and can show a window while it is unsettled. The worker puts
 * its result into a promise; settled_within() looks at the matching future without consuming it,
 * and take() consumes it. wait_in_window() polls that future from a timer and, when the user
 * closes the window, asks the worker to stop. The outcome is still to be taken afterwards.
 */
#include "start_wait.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace orvik {
namespace {

constexpr auto kSettledCheck = std::chrono::milliseconds(50);

// Its Cancel button, Escape and the window's close button all stop the wait.
class WaitingWindow : public QDialog {
  public:
    WaitingWindow() {
        setWindowTitle(QGuiApplication::applicationDisplayName());
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(QString::fromUtf8(kWaitingTitle), this);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        auto* text = new QLabel(QString::fromUtf8(kWaitingText), this);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        setMinimumWidth(360);
    }
};

}  // namespace

PendingClaim::PendingClaim(QString socket_path, SecondStart start) {
    std::promise<StartClaim> promise;
    outcome_ = promise.get_future();
    // The jthread passes its own stop token as the argument, the one that stop_waiting() and the
    // destructor signal.
    worker_ = std::jthread([promise = std::move(promise), socket_path = std::move(socket_path),
                            start = std::move(start)](std::stop_token stop) mutable {
        promise.set_value(claim_or_hand_over(socket_path, start, stop));
    });
}

PendingClaim::~PendingClaim() = default;  // the jthread asks to stop, then joins

// A limit of zero only looks. Not to be called after take(), which leaves the future without a
// state.
bool PendingClaim::settled_within(std::chrono::milliseconds limit) const {
    return outcome_.wait_for(limit) == std::future_status::ready;
}

void PendingClaim::stop_waiting() { worker_.request_stop(); }

StartClaim PendingClaim::take() { return outcome_.get(); }

void wait_in_window(PendingClaim& pending) {
    WaitingWindow window;
    QTimer settled;
    QObject::connect(&settled, &QTimer::timeout, &window, [&] {
        if (pending.settled_within(std::chrono::milliseconds(0))) window.accept();
    });
    settled.start(kSettledCheck);
    // A claim settled by now needs no window; one that settles later is caught by the timer, which
    // fires inside exec().
    if (pending.settled_within(std::chrono::milliseconds(0))) return;
    if (window.exec() != QDialog::Accepted) pending.stop_waiting();
}

}  // namespace orvik
