"""Finding and working the program's controls through the accessibility bus, by role and
name as a screen reader meets them."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

from desktop_session import fail, wait_until  # noqa: E402


def describe(role, name):
    return f'{role} "{name}"'


def find(root, role, name, showing=True):
    """The first descendant of root with this role and accessible name (and, by default,
    on screen): a label may carry the same name as the control it captions."""
    def matches(node):
        if node is None or node.getRoleName() != role or node.name != name:
            return False
        return not showing or node.getState().contains(pyatspi.STATE_SHOWING)
    return pyatspi.findDescendant(root, matches)


def application(name, pid, timeout=20):
    """The program started as process pid: an earlier run may not have left the bus yet."""
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.get_process_id() == pid:
                return app
        return None
    return wait_until(f'the program "{name}" on the accessibility bus', probe, timeout)


def wait_for(root, role, name, timeout=20):
    return wait_until(describe(role, name), lambda: find(root, role, name), timeout)


def top_level(app, role, name, timeout=20):
    """A window of the program: its frame, a dialog or a message box."""
    def probe():
        for window in app:
            if window is not None and window.getRoleName() == role and window.name == name \
                    and window.getState().contains(pyatspi.STATE_SHOWING):
                return window
        return None
    return wait_until(f"the window {describe(role, name)}", probe, timeout)


def _action_index(node, action):
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            return i
    fail(f"{describe(node.getRoleName(), node.name)} has no action {action}; it has "
         f"{[actions.getName(i) for i in range(actions.nActions)]}")


def act(node, action):
    """Runs an action and waits for the program's answer."""
    if not node.queryAction().doAction(_action_index(node, action)):
        fail(f"{describe(node.getRoleName(), node.name)} refused {action}")


_a11y_bus = None


def _accessibility_bus():
    global _a11y_bus
    if _a11y_bus is None:
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000,
                                  None)
        _a11y_bus = Gio.DBusConnection.new_for_address_sync(
            reply.unpack()[0],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    return _a11y_bus


def act_opening_modal(node, action):
    """Runs an action that opens a modal window. The program answers such a call only when
    the window has closed again, so the call is sent without asking for an answer."""
    message = Gio.DBusMessage.new_method_call(node.app.bus_name, node.path,
                                              "org.a11y.atspi.Action", "DoAction")
    message.set_body(GLib.Variant("(i)", (_action_index(node, action),)))
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    bus = _accessibility_bus()
    bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
    bus.flush_sync(None)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def set_text(node, value):
    if not node.queryEditableText().setTextContents(value):
        fail(f"{describe(node.getRoleName(), node.name)} refused the text {value!r}")


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def labels_of(window):
    """The texts of the labels in a window, in tree order."""
    found = []
    pyatspi.findAllDescendants(window, lambda n: n is not None and n.getRoleName() == "label"
                               and found.append(n.name) and False)
    return found
