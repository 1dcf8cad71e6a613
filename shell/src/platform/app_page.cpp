#include "app_page.hpp"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "asset_scheme.hpp"
#include "bridge.hpp"
#include "page_dialogs.hpp"

namespace orvik {
namespace {

bool is_app_origin(const QUrl& url) {
    return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost);
}

QWebEngineScript outside_links_script() {
    QWebEngineScript script;
    script.setName(QStringLiteral("orvik-outside-links"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(read_resource(QStringLiteral(":/orvik/js/outside_links.js")));
    return script;
}

}  // namespace

AppPage::AppPage(QWebEngineProfile& profile, NavigationPolicy policy, QObject* parent)
    : QWebEnginePage(&profile, parent), policy_(std::move(policy)) {
    // The app's copy controls (an attachment's link, a contact's number) write the system
    // clipboard; without this the engine refuses every write from the page. Reading the
    // clipboard stays with the user's own paste.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    // A script opens a window only while a user's gesture is behind it.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // A scheme the engine cannot load (blank:, ipc:, any other) is never handed to the
    // system's opener: every link the policy does not send to the browser has no effect.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // A new-window request never makes a second web view: the policy decides and, for outside
    // web addresses a user asked for, hands them to the default browser.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                policy_({request.requestedUrl(), NavigationRequest::Where::NewWindow,
                         request.isUserInitiated()});
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                // The microphone is the one device the app's own pages may use.
                const bool grant = is_app_origin(origin) && feature == MediaAudioCapture;
                setFeaturePermission(origin, feature,
                                     grant ? PermissionGrantedByUser : PermissionDeniedByUser);
            });
    scripts().insert(outside_links_script());
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    // The type cannot tell a person's click from a script's navigation (both read as a link
    // click), so a frame's navigation never counts as the user's: outside_links.js turns a
    // clicked outside link into a new-window request, which carries the user's gesture.
    using Where = NavigationRequest::Where;
    return policy_({url, is_main_frame ? Where::MainFrame : Where::SubFrame, false});
}

QWidget* AppPage::window_widget() const {
    QWebEngineView* view = QWebEngineView::forPage(this);
    return view ? view->window() : nullptr;
}

void AppPage::javaScriptAlert(const QUrl&, const QString& text) {
    show_page_alert(window_widget(), text);
}

bool AppPage::javaScriptConfirm(const QUrl&, const QString& text) {
    return ask_page_confirm(window_widget(), text);
}

bool AppPage::javaScriptPrompt(const QUrl&, const QString& text, const QString& value,
                               QString* result) {
    const auto answer = ask_page_prompt(window_widget(), text, value);
    if (answer && result) *result = *answer;
    return answer.has_value();
}

// The program writes no log, and page messages can hold phone numbers: only a debug build shows
// them.
void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int line, const QString& source) {
#if defined(ORVIK_FORWARD_PAGE_CONSOLE)
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
#else
    Q_UNUSED(level);
    Q_UNUSED(message);
    Q_UNUSED(line);
    Q_UNUSED(source);
#endif
}

}  // namespace orvik
