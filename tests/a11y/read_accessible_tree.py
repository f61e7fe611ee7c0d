#!/usr/bin/env python3
"""Reads Quillane's accessible tree back through AT-SPI, as a screen reader sees it.

Starts the program (given file arguments are opened as from a file manager), shows each page
through its navigation entry's own accessible action, and prints per page the interactive
controls that are showing and those among them without a name. With --add-job it also adds the
file's job on the Output page and prints how the queue table's row reads.

Run it inside a session bus with the AT-SPI bus available (./dev a11y-check does that); exits 1
when a control has no name.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

PAGES = ["Video", "Audio", "Subtitles", "Chapters", "Tags", "Output", "Settings"]

# What a keyboard or screen-reader user operates. Scroll bars are left out: Qt gives them no
# focus, and screen readers announce them by orientation; cells are counted with their table.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM,
}
# Inside these the children are items of the control, not controls of their own.
ITEM_CONTAINERS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                   pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX,
                   pyatspi.ROLE_SPIN_BUTTON}


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, found):
    """The showing interactive nodes under node, in tree order."""
    for child in children(node):
        if child is None or not showing(child):
            continue
        role = child.getRole()
        if role in INTERACTIVE:
            found.append(child)
        if role not in ITEM_CONTAINERS:
            walk(child, found)
    return found


def first(node, predicate):
    for child in children(node):
        if child is None:
            continue
        if predicate(child):
            return child
        hit = first(child, predicate)
        if hit is not None:
            return hit
    return None


def wait_for(what, timeout=30.0):
    end = time.time() + timeout
    while time.time() < end:
        value = what()
        if value:
            return value
        time.sleep(0.25)
    return None


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and "quillane" in (app.name or "").lower():
            return app
    return None


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" in names:
        action.doAction(names.index("press"))
        return
    # A check box's own action only toggles it; the user's way is focus and Space.
    action.doAction(names.index("setfocus"))
    time.sleep(0.3)
    pyatspi.Registry.generateKeyboardEvent(0x20, None, pyatspi.KEY_SYM)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--add-job", action="store_true")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quillane-a11y-")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=work)
    program = subprocess.Popen([os.path.abspath(args.program)] + [os.path.abspath(f) for f in args.files],
                               cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    unnamed_total = 0
    try:
        app = wait_for(find_application)
        if app is None:
            print("a11y-check: Quillane did not appear on the AT-SPI bus")
            return 2
        frame = wait_for(lambda: first(app, lambda n: n.getRole() == pyatspi.ROLE_FRAME))
        stack = wait_for(lambda: first(frame, lambda n: n.getRole() == pyatspi.ROLE_LAYERED_PANE))
        if args.files:
            time.sleep(3)  # the file's inspection
            unnamed_total += read_dialogs(app)
        navigation = {}
        for node in walk(frame, []):
            if node.name in PAGES and not node.name in navigation:
                navigation[node.name] = node
        window_controls = [n for n in walk(frame, []) if not is_inside(n, stack)]
        unnamed = [n for n in window_controls if not (n.name or "").strip()]
        unnamed_total += len(unnamed)
        print("window (navigation, status bar): %d controls, %d unnamed%s" % (
            len(window_controls), len(unnamed), listing(unnamed)))
        print("  navigation: " + ", ".join(
            "%s (%s%s)" % (name, navigation[name].getRoleName(),
                           ", selected" if navigation[name].getState().contains(pyatspi.STATE_SELECTED)
                           or navigation[name].getState().contains(pyatspi.STATE_CHECKED) else "")
            for name in PAGES if name in navigation))
        for page in PAGES:
            if page not in navigation:
                print("%s: no navigation entry found" % page)
                unnamed_total += 1
                continue
            press(navigation[page])
            time.sleep(1.0)
            controls = walk(stack, [])
            unnamed = [n for n in controls if not (n.name or "").strip()]
            unnamed_total += len(unnamed)
            print("%s: %d controls, %d unnamed%s" % (page, len(controls), len(unnamed), listing(unnamed)))
            if page == "Output" and args.add_job:
                read_queue_row(stack, controls)
        return 1 if unnamed_total else 0
    finally:
        program.terminate()
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()


def read_dialogs(app):
    """Reads each open dialog (a file's import dialog) and accepts it with its OK button."""
    unnamed_total = 0
    for dialog in [n for n in children(app) if n is not None and n.getRole() == pyatspi.ROLE_DIALOG]:
        controls = walk(dialog, [])
        unnamed = [n for n in controls if not (n.name or "").strip()]
        unnamed_total += len(unnamed)
        print("dialog %r: %d controls, %d unnamed%s" % (dialog.name, len(controls), len(unnamed),
                                                         listing(unnamed)))
        ok = next((n for n in controls if n.name in ("OK", "&OK")), None)
        if ok is not None:
            press(ok)
            time.sleep(3)  # the imported tracks' inspections
    return unnamed_total


def is_inside(node, ancestor):
    parent = node.parent
    while parent is not None:
        if parent == ancestor:
            return True
        parent = parent.parent
    return False


def listing(nodes):
    return "" if not nodes else ": " + ", ".join(describe(n) for n in nodes)


def read_queue_row(stack, controls):
    add = next((n for n in controls if n.name == "Add to Queue"), None)
    table = next((n for n in controls if n.getRole() == pyatspi.ROLE_TABLE), None)
    if add is None or table is None:
        print("  queue: no Add to Queue button or no table")
        return
    press(add)
    time.sleep(1.0)
    cells = [c for c in children(table) if c is not None and c.getRole() == pyatspi.ROLE_TABLE_CELL]
    print("  queue table %r: %d cells in its first row" % (table.name, len(cells[:6])))
    for cell in cells[:6]:
        print("    cell %r: %s" % (cell.name, cell.description))


if __name__ == "__main__":
    sys.exit(main())
