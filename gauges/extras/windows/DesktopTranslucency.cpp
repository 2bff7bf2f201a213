/*
 * Decides by the name of Qt's platform plugin, and under X asks the server over Qt's own
 * connection, anew at each call, whether a compositing manager holds its selection.
 */
#include "gauges/extras/windows/DesktopTranslucency.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace {

/// The owner of the compositing manager's selection of the default screen.
bool x11CompositorRuns(xcb_connection_t* connection) {
    int screen = 0;
    // The default screen is the one the display name names (":0.1" is screen 1).
    const QByteArray display = qgetenv("DISPLAY");
    // The dot counts only after the last colon, since a host name may hold dots too: "my.host:0"
    // stays screen 0.
    if (const int dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // xcb hands out replies allocated with malloc, so they are released with free. A failed
    // request gives a null reply, which counts as no compositor.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()),
                              nullptr),
        &std::free);
    if (!atom) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool desktopDrawsTranslucency() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        return connection && x11CompositorRuns(connection);
    }
    // The prefix also matches variants such as "wayland-egl".
    return platform.startsWith(QLatin1String("wayland"));
}
