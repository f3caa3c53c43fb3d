// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Milliseconds, for closeWindow() and again for the wait in expectCleanExit(), so closing the
// application may take up to about 40 s before the case fails.
constexpr int ExitTimeout = 20000;

// libxcb hands out replies and events from malloc(), which the caller has to release with free(),
// not delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// One round trip to the server. With only-if-exists false an unknown name is created, so
// XCB_ATOM_NONE means that the request failed.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The mapped top-level window with this WM_NAME, or XCB_WINDOW_NONE.
xcb_window_t findWindow(xcb_connection_t *connection, xcb_window_t root, const QByteArray &title)
{
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    // Points into the reply, so it is valid as long as tree is. The search covers direct children
    // of the root, which finds the window as no window manager wraps it in a frame.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        // The length counts 32-bit units: 256 of them read up to 1024 bytes of the title, whatever
        // its text type.
        XcbReply<xcb_get_property_reply_t> name(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, children[i], XCB_ATOM_WM_NAME,
                             XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr));
        if (!name)
            continue;
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(name.get())),
                               xcb_get_property_value_length(name.get()));
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        if (value == title && attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

// A WM_PROTOCOLS message: protocol, timestamp, window, in that order. The window in the third
// place is what a ping's answer carries back, and closeWindow() checks it.
xcb_client_message_event_t protocolMessage(xcb_connection_t *connection, xcb_window_t window,
                                           const char *protocol)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, protocol);
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = window;
    return event;
}

// Asks the window titled `title` to close, as a window manager does when the
// user clicks its close button; there is no window manager under the harness.
// A close handled before the event loop runs would not end the program, so
// first wait for the window to answer a ping.
QString closeWindow(const QByteArray &title, int timeout)
{
    // xcb_connect() returns an object even when it fails, and that needs xcb_disconnect() too; so
    // the guard comes before the error check.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return QStringLiteral("cannot connect to the X server");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Qt answers a ping on the root window, to the clients that watch its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

    // One deadline for finding the window and for its answer: 15 s spent on the search leave 5 s
    // of 20 for the ping.
    QDeadlineTimer deadline(timeout);
    xcb_window_t window = XCB_WINDOW_NONE;
    while ((window = findWindow(connection, root, title)) == XCB_WINDOW_NONE) {
        if (deadline.hasExpired())
            return QStringLiteral("no window titled ") + QString::fromUtf8(title);
        QThread::msleep(50);
    }

    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    const xcb_client_message_event_t pingEvent
        = protocolMessage(connection, window, "_NET_WM_PING");
    xcb_send_event(connection, false, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&pingEvent));
    // Requests wait in a buffer and polling does not send them: without the flush the ping would
    // stay here until the deadline.
    xcb_flush(connection);
    for (bool answered = false; !answered;) {
        if (deadline.hasExpired())
            return QStringLiteral("the window did not answer a ping");
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection));
        if (!event) {
            QThread::msleep(20);
            continue;
        }
        // The top bit marks events sent by a client, as the answer is: 0xa1 & 0x7f gives 0x21, the
        // client message type.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto message = reinterpret_cast<xcb_client_message_event_t *>(event.get());
            answered = message->data.data32[0] == ping && message->data.data32[2] == window;
        }
    }

    const xcb_client_message_event_t closeEvent
        = protocolMessage(connection, window, "WM_DELETE_WINDOW");
    xcb_send_event(connection, false, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&closeEvent));
    // The X server drops a hung-up client's unread requests, so wait for a
    // reply, which comes only after it has handled the close, before hanging up.
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus)
        return QStringLiteral("the X server did not answer after the close");
    return QString();
}

} // namespace

class TestExitPath : public QObject
{
    Q_OBJECT

private slots:
    void engineTeardown_data();
    void engineTeardown();
    void appQuitsWhenWindowCloses();

private:
    // Not a slot, so QtTest does not run it as a case. A failed check returns from here alone, not
    // from the caller, so both callers put it last.
    void expectCleanExit(QProcess &process);
};

void TestExitPath::expectCleanExit(QProcess &process)
{
    // waitForFinished() returns false for a process that has already ended, so the state is asked
    // first.
    QVERIFY2(process.state() == QProcess::NotRunning || process.waitForFinished(ExitTimeout),
             "the process did not end");
    const QByteArray errors = process.readAllStandardError();
    // Before the exit code, which means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(errors.isEmpty(), errors.constData());
    QCOMPARE(process.exitCode(), 0);
}

void TestExitPath::engineTeardown_data()
{
    QTest::addColumn<QString>("mode");

    QTest::newRow("engine deletes the singletons") << QStringLiteral("qml");
    QTest::newRow("satellite model deleted first") << QStringLiteral("satellites-first");
    QTest::newRow("filter models made first") << QStringLiteral("counts-first");
}

void TestExitPath::engineTeardown()
{
    QFETCH(QString, mode);

    QProcess child;
    // The child program is expected beside the test's own binary; the mode is its single argument.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/exitpathchild"),
                { mode });
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    expectCleanExit(child);
}

void TestExitPath::appQuitsWhenWindowCloses()
{
    const QString binary = qEnvironmentVariable("KIV_GPS_BINARY");
    if (binary.isEmpty())
        QSKIP("KIV_GPS_BINARY is not set");

    // If a check below fails, the destructor kills the application, so no window with this title
    // is left for a later run to find.
    QProcess app;
    app.start(binary, {});
    QVERIFY2(app.waitForStarted(), qPrintable(app.errorString()));
    const QString failure = closeWindow(QByteArrayLiteral("GPS/GLONASS"), ExitTimeout);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    expectCleanExit(app);
}

QTEST_GUILESS_MAIN(TestExitPath)
#include "tst_exitpath.moc"
