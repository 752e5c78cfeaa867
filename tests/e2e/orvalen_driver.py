"""The running program as the tests meet it: its windows, menus and controls by role and
accessible name."""

import os
import subprocess

from desktop_session import Failure, fail, wait_until

PROGRAM = "Orvalen2022"
MAIN_TITLE = "Orvalen 2021"
ABOUT_TITLE = "About Orvalen 2018"

# Every control of the main window, by tab: role and accessible name.
CONVERT_TAB = [("page tab", "Convert"), ("page tab", "Options"),
               ("label", "Source Visemes:"), ("text", "Source Visemes:"),
               ("label", "Start Frame:"), ("text", "Start Frame:"), ("push button", "Clear")]
# Added below the switch: values read as times at a number of frames per second.
VALUE_TIMES = [("check box", "Values are times at"), ("spin button", "Frames per second")]
# Added below them: the frame rate of the files in seconds, and tidying.
FORMAT_OPTIONS = [("label", "Frame rate"), ("spin button", "Frame rate"),
                  ("check box", "Tidy for importers")]
OPTIONS_TAB = [("check box", "Convert Frame No. to Integer"),
               ("label", "Convert Frame No. to Integer"),
               ("label", "Visemes Match:"), ("text", "Visemes Match:")] + VALUE_TIMES + \
    FORMAT_OPTIONS
TSV_ITEM, JSON_ITEM = "TSV (seconds)\u2026", "JSON (mouth cues)\u2026"
MENU_ITEMS = ["File", "New", "Export", "Moho for Blender", TSV_ITEM, JSON_ITEM, "Exit", "Help",
              "About Orvalen 2018", "Mapping", "Presets", "Open Mapping\u2026",
              "Save Mapping As\u2026"]
ABOUT_WINDOW = [("label", "Orvalen 2022"), ("label", "Version 1.1.0"),
                ("frame", "Orvalen face picture"), ("push button", "OK")]


class Orvalen:
    def __init__(self, session, program, cwd, env=None):
        import accessibility  # talks to this session's buses, so imported late
        self.a = accessibility
        self.session = session
        log = f"program-{id(self)}.log"
        self.log = os.path.join(session.runtime_dir, log)
        self.process = session.spawn([program], cwd=cwd, env=env, log=log)
        try:
            self.app = self.a.application(PROGRAM, self.process.pid)
            self.main = self.a.top_level(self.app, "frame", MAIN_TITLE)
        except Failure as failure:
            fail(f"{failure}; the program wrote: {self.output()}")
        self.window = session.window_id(MAIN_TITLE)

    def output(self):
        with open(self.log, errors="replace") as log:
            return log.read().strip()[-2000:] or "(nothing)"

    def control(self, role, name, root=None):
        return self.a.wait_for(root or self.main, role, name)

    def controls(self, wanted, root=None):
        """The controls, each found by role and name: proves each can be reached so."""
        return {key: self.control(*key, root=root) for key in wanted}

    def menu_items_reachable(self):
        """Every menu item by name, its menu open or not."""
        for name in MENU_ITEMS:
            wait_until(f'the menu item "{name}"',
                       lambda n=name: self.a.find(self.app, "menu item", n, showing=False))

    def show_tab(self, name):
        self.a.act(self.control("page tab", name), "Press")
        # The page carries its tab's name and is on screen only while its tab is chosen.
        wait_until(f'the page of the tab "{name}"', lambda: self.a.find(self.main, "filler", name))

    def menu_item(self, *path):
        """Opens the menus along path as a mouse user would and returns its last item."""
        item = None
        for name in path:
            if item is not None:
                self.a.act(item, "ShowMenu")
            item = self.a.wait_for(self.app, "menu item", name)
        return item

    def window_named(self, role, name):
        return self.a.top_level(self.app, role, name)

    def no_window(self, role, name=None):
        return not any(w is not None and w.getRoleName() == role and name in (None, w.name)
                       and w.getState().contains(self.a.pyatspi.STATE_SHOWING) for w in self.app)

    def open_about(self):
        self.a.act_opening_modal(self.menu_item("Help", "About Orvalen 2018"), "Press")
        return self.window_named("dialog", ABOUT_TITLE)

    def close_about(self, about):
        self.a.act(self.control("push button", "OK", about), "Press")
        wait_until("the About window to close", lambda: self.no_window("dialog", ABOUT_TITLE))

    def exit(self):
        """File > Exit; the program must end by itself with exit code 0."""
        self.a.act_opening_modal(self.menu_item("File", "Exit"), "Press")
        try:
            code = self.process.wait(20)
        except subprocess.TimeoutExpired:
            fail("File > Exit did not end the program within 20 s")
        if code != 0:
            fail(f"the program ended with exit code {code}: {self.output()}")
