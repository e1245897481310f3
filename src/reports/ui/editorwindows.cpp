/*
 * Finds an editor's window by its exact caption and asks it to close, talking to the X server
 * through the connection Qt already holds. editorWindowCaptions builds the captions to look for
 * from a file name. closeWindowByCaption walks the window manager's client list, or else the
 * root's children, and sends the first window with that title a close request. Built without X11
 * support, it never finds a window.
 */
#include "reports/ui/editorwindows.h"

#include <QFileInfo>

#ifdef VORN_HAVE_XCB
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace vorn {

QStringList editorWindowCaptions(const QString &file)
{
    // Both the "\" of a Windows name and the "/" of ours end the folder part.
    QString fileName = file;
    // Example: C:\Reports\Report 1.rtf gives the name "Report 1" and the file name "Report 1.rtf".
    // completeBaseName drops only the last suffix, so a.b.rtf gives a.b.
    fileName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(fileName);
    const QString name = info.completeBaseName();
    return {name + QStringLiteral(" - Microsoft Word"), QStringLiteral("Microsoft Word - ") + name,
            info.fileName() + QStringLiteral(" - LibreOffice Writer")};
}

#ifdef VORN_HAVE_XCB
namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // Creates the atom when it does not exist yet; a failed request gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The whole of a window property, or an empty array.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // Reads up to 1 << 20 32-bit units without deleting the property. A missing property, or one
    // of another type, gives an empty array.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 20), nullptr);
    QByteArray result;
    if (reply && reply->type != XCB_ATOM_NONE)
        result = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                            xcb_get_property_value_length(reply));
    std::free(reply);
    return result;
}

} // namespace

bool closeWindowByCaption(const QString &caption)
{
    // With no native X11 interface, as under another platform plugin, there is no connection and
    // no window is found.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");

    // The window manager's list of client windows; without one, the root's children.
    QList<xcb_window_t> windows;
    const QByteArray list = property(c, root, clientList, XCB_ATOM_WINDOW);
    // The list holds window ids in the client's byte order; a trailing partial id is ignored.
    for (qsizetype i = 0; i + qsizetype(sizeof(xcb_window_t)) <= list.size(); i += sizeof(xcb_window_t)) {
        xcb_window_t w;
        std::memcpy(&w, list.constData() + i, sizeof w);
        windows << w;
    }
    if (windows.isEmpty()) {
        if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            windows = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
    }
    for (xcb_window_t w : windows) {
        // The UTF-8 _NET_WM_NAME comes first; a window that sets only WM_NAME is read as Latin-1.
        QString title = QString::fromUtf8(property(c, w, wmName, utf8));
        if (title.isEmpty())
            title = QString::fromLatin1(property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
        if (title != caption)
            continue;
        // This is the WM_DELETE_WINDOW message a close click would send. With no event mask, it
        // goes to the client that made the window, and only the first matching window is asked.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(c);
        return true;
    }
    return false;
}
#else
bool closeWindowByCaption(const QString &)
{
    return false;
}
#endif

} // namespace vorn
