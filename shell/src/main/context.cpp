/*
 * Gathers the generated build constants and the shell's fixed values into the one Context that the
 * app is built from. run_app calls it on a separate thread, before any GUI object exists.
 */
#include "platform/generated.hpp"
#include "shell_handlers.hpp"

namespace orvik {

Context generated_context(EmbeddedAssets assets) {
    // The values are matched by position, so their order must follow Context's members; two
    // swapped strings would still compile.
    return Context{
        generated::kProductName,
        generated::kVersion,
        generated::kIdentifier,
        generated::kCsp,
        {"tel", "sip", "sips"},
        {generated::kUpdaterEndpoint},
        generated::kUpdaterPubkey,
        {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
         "icons/icon.ico"},
        "10.13",
        PackageInfo{generated::kProductName, generated::kVersion, "KORVANET",
                    "Orvik Phone: the desktop softphone shell around the web bundle",
                    "orvik-desktop"},
        ":/orvik/icons/32x32.png",
        generated::kPublicWebOrigin,
        std::move(assets),
    };
}

}  // namespace orvik
