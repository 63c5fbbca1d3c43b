#!/usr/bin/python3
"""What a screen reader finds in the running program, read from the AT-SPI bus.

Usage: a11y_census.py census      prints, per screen, the controls showing and those without a
                                   name, then every unnamed one; exits 1 when there is one
       a11y_census.py status      switches PDF from "Unir PDFs" to "Separar PDF" and waits for the status bar's
                                   name change and text change, and the tool button's checked
                                   state; exits 1 when they do not arrive
The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the same session bus.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LINK,
    pyatspi.ROLE_PAGE_TAB,
}
SCREENS = ["Inicio", "Snip", "PDF", "Compress", "QR", "Ayuda", "Ajustes"]


def application(timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and "zorbel" in app.name.lower():
                return app
        time.sleep(0.2)
    sys.exit("FAIL: the program is not on the accessibility bus")


def walk(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if not child.getState().contains(pyatspi.STATE_SHOWING):
            continue
        yield child
        yield from walk(child)

def describe(node):
    return "%s (%s)" % (node.getRoleName(), node.name or "")


def is_control(node):
    state = node.getState()
    return node.getRole() in CONTROL_ROLES or state.contains(pyatspi.STATE_FOCUSABLE)


BUTTON_ROLES = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_LIST_ITEM)


def find(app, role, name):
    """The first showing object named `name` with `role` (a button role: any button role)."""
    roles = BUTTON_ROLES if role in BUTTON_ROLES else (role,)
    for node in walk(app):
        if node.getRole() in roles and node.name == name:
            return node
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


# Views reached inside a screen, by the button that opens them (and the one that leaves).
INNER = {
    "PDF": [("Unir PDFs", None), ("Extraer páginas", None), ("Separar PDF", None)],
    "QR": [("Configuración", "Volver")],
    "Ayuda": [("Ver contrato de licencia", "Volver")],
}


def count(app, label, unnamed_all):
    controls = [n for n in walk(app) if is_control(n)]
    unnamed = [n for n in controls if not (n.name or "").strip()]
    images = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_IMAGE]
    unnamed_images = [n for n in images if not (n.name or "").strip()]
    status = [n.name for n in walk(app) if n.getRole() == pyatspi.ROLE_STATUS_BAR]
    print("%-26s: %d of %d controls without a name; %d of %d pictures without a name; "
          "status bar: %s" % (label, len(unnamed), len(controls), len(unnamed_images),
                              len(images), status if status else "none"))
    unnamed_all += ["%s: %s" % (label, describe(n)) for n in unnamed + unnamed_images]


def census(app):
    unnamed_all = []
    for screen in SCREENS:
        entry = find(app, pyatspi.ROLE_PUSH_BUTTON, screen)
        if entry is None:
            print("%-26s: no sidebar entry found" % screen)
            unnamed_all.append("%s: not reached" % screen)
            continue
        press(entry)
        time.sleep(1.0)
        count(app, screen, unnamed_all)
        for opener, closer in INNER.get(screen, []):
            button = find(app, pyatspi.ROLE_PUSH_BUTTON, opener)
            if button is None:
                continue
            press(button)
            time.sleep(1.0)
            count(app, "%s > %s" % (screen, opener), unnamed_all)
            back = find(app, pyatspi.ROLE_PUSH_BUTTON, closer) if closer else None
            if back is not None:
                press(back)
                time.sleep(1.5)
    for line in unnamed_all:
        print("  " + line)
    return 1 if unnamed_all else 0


def status(app):
    entry = find(app, pyatspi.ROLE_PUSH_BUTTON, "PDF")
    press(entry)
    time.sleep(1.0)
    bars = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_STATUS_BAR]
    if not bars:
        print("FAIL: no status bar on the PDF screen")
        return 1
    # The tool the session shows may be any (it outlives the screen): start from another one.
    press(find(app, pyatspi.ROLE_PUSH_BUTTON, "Unir PDFs"))
    time.sleep(1.0)
    before = bars[0].name
    tab = find(app, pyatspi.ROLE_PUSH_BUTTON, "Separar PDF")
    seen = []

    checked = []

    def listener(event):
        if event.source is None:
            return
        if event.source.getRole() == pyatspi.ROLE_STATUS_BAR:
            seen.append((event.type, event.source.name, str(event.any_data)))
        elif event.type.startswith("object:state-changed:checked") and event.detail1 == 1:
            checked.append(event.source.name)

    pyatspi.Registry.registerEventListener(
        listener, "object:property-change:accessible-name", "object:text-changed",
        "object:state-changed:checked")
    GLib.timeout_add(300, lambda: press(tab) or False)
    GLib.timeout_add(2500, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    print("status before: %r, after: %r" % (before, bars[0].name))
    for kind, name, data in seen:
        print("event %s: name %r, data %r" % (kind, name, data))
    kinds = {kind for kind, _, _ in seen}
    ok = any(k.startswith("object:property-change:accessible-name") for k in kinds) and any(
        k.startswith("object:text-changed:insert") for k in kinds)
    print("PASS" if ok else "FAIL: the status bar's change was not announced")
    # The tool chosen is announced as checked.
    print("checked: %r" % checked)
    chosen = "Separar PDF" in checked
    if not chosen:
        print("FAIL: \"Separar PDF\" was not announced as the checked tool")
    return 0 if ok and chosen else 1


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "census"
    app = application()
    sys.exit(census(app) if mode == "census" else status(app))


if __name__ == "__main__":
    main()
