"""View > Preview in a real X window, driven as a screen reader user would: paste a block with
an unmapped value and a row whose frame is no number, open the preview from the menu, read its
summary and problems, go to the failing line with the keyboard, and see a failed export bring
the failure to the front. Every control is found by its role and accessible name."""

import os
import sys
import tempfile

from desktop_session import DesktopSession, fail, run_window_test, wait_until
from orvalen_driver import MAIN_TITLE
from test_user_flow import User

PREVIEW_TITLE = "Preview - " + MAIN_TITLE
# Line 4 holds a value the mapping lacks, line 5 a frame that is no number, line 6 a frame
# below line 4's.
SOURCE = "Time Remap\n\tFrame\tseconds\t\n\t1\t0\t\n\t5\t15\t\n\tten\t6\t\n\t3\t1\t\n"
SUMMARY = "3 records, 2 warnings, 1 failure"
PROBLEMS = [("4", "Warning"), ("5", "Failure"), ("6", "Warning")]
# No file is written: the pane says so first, then the records before the failing line.
FILE = [("5", 'No file is written: the export stops at line 5 with "Error Source!". The records '
         'it reads before that line follow.'), ("3", "1 Rest"), ("4", "5 ")]
NO_MARKER = "\t1\t0\t\n\t2\t3\t\n"
NO_PROBLEM_CHOSEN = "Choose a problem to read it whole here."


def cells(table, columns):
    """The first columns of every row of a table, as its cells name them."""
    t = table.queryTable()
    return [tuple(t.getAccessibleAt(r, c).name for c in range(columns)) for r in range(t.nRows)]


def caret_line(memo):
    text = memo.queryText()
    return text.getText(0, text.caretOffset).count("\n") + 1


class PreviewUser(User):
    def open_preview(self):
        self.a.act(self.orvalen.menu_item("View", "Preview"), "Press")
        window = self.orvalen.window_named("frame", PREVIEW_TITLE)
        summary = wait_until("the summary", lambda: self.summary_label(window))
        return window, summary

    def summary_label(self, window):
        return self.described_label(window, "Summary")

    def described_label(self, window, description):
        found = []
        self.a.pyatspi.findAllDescendants(
            window, lambda n: n is not None and n.getRoleName() == "label"
            and n.description == description and found.append(n) and False)
        return found[0] if found else None

    def press_keys(self, window_id, *keys):
        self.session.run(["xdotool", "windowfocus", "--sync", window_id])
        for key in keys:
            self.session.run(["xdotool", "key", "--clearmodifiers", key])


def run(args):
    with tempfile.TemporaryDirectory(prefix="orvalen-preview-") as work, \
            DesktopSession() as session:
        block = os.path.join(work, "block.txt")
        with open(block, "w", encoding="utf-8", newline="") as f:
            f.write(SOURCE)
        args.sample = block  # what User.paste_sample pastes
        user = PreviewUser(session, args, work)
        orvalen = user.orvalen
        user.paste_sample()

        preview, summary = user.open_preview()
        wait_until(f'the summary "{SUMMARY}"', lambda: summary.name == SUMMARY)
        problems = orvalen.control("table", "Problems", preview)
        written = orvalen.control("table", "File as written", preview)
        if cells(problems, 2) != PROBLEMS:
            fail(f"the preview lists the problems {cells(problems, 2)}, not {PROBLEMS}")
        if cells(written, 2) != FILE:
            fail(f"the preview shows the file {cells(written, 2)}, not {FILE}")
        message = problems.queryTable().getAccessibleAt(1, 2).name
        if not message.startswith("'ten' is not a frame number"):
            fail(f"the failure reads {message!r}")

        # Keyboard only: the list of problems has the focus, Home, Down to the failure, Enter.
        preview_window = session.window_id(PREVIEW_TITLE)
        user.press_keys(preview_window, "Home", "Down", "Return")
        memo = orvalen.control("text", "Source Visemes:")
        wait_until("the caret on line 5 of Source Visemes", lambda: caret_line(memo) == 5)
        session.run(["xdotool", "windowfocus", "--sync", preview_window])
        session.screenshot(preview_window, os.path.join(args.shots, "preview.png"))

        # The chosen problem goes with an edit: the text under the list follows the list, and
        # never explains a problem that is no longer in it.
        chosen = wait_until("the chosen problem's text",
                            lambda: user.described_label(preview, "The chosen problem"))
        if not chosen.name.startswith("'ten' is not a frame number"):
            fail(f"the text under the problems reads {chosen.name!r}")
        user.set_text("Source Visemes:", NO_MARKER)
        wait_until("the preview to follow the edit",
                   lambda: summary.name == "1 record, 0 warnings, 0 failures, 1 note")
        listed = [row[2] for row in cells(problems, 3)]
        wait_until("the text under the problems to follow the list",
                   lambda: chosen.name in listed + [NO_PROBLEM_CHOSEN])
        if "ten" in chosen.name:
            fail(f"the text under the problems still reads {chosen.name!r}")

        # A new row above the failure moves it down the list; a failed export shows it first.
        user.set_text("Source Visemes:", SOURCE.replace("\t3\t1\t\n", "\t2\t14\t\n\t3\t1\t\n")
                      .replace("\tten", "\t7\t99\t\n\tten"))
        wait_until("the preview to follow the edit",
                   lambda: summary.name == "5 records, 3 warnings, 1 failure")
        failure_row = [severity for _line, severity in cells(problems, 2)].index("Failure")
        user.export_to(os.path.join(work, "take.dat"))
        user.dismiss_error("Error Source!")
        wait_until(f"row {failure_row + 1} of the problems selected",
                   lambda: list(problems.queryTable().getSelectedRows()) == [failure_row])
        if os.path.exists(os.path.join(work, "take.dat")):
            fail("the failed export wrote a file")

        # The preview open, File > Exit still ends the program.
        orvalen.exit()
    print(f"the preview passed on a real X display; screenshot in {args.shots}")


def main():
    return run_window_test(
        __doc__,
        run,
        [
            ("program", "the installed Orvalen2022"),
            ("clipboard", "the e2e_clipboard helper"),
            ("shots", "folder for the screenshots"),
        ],
    )


if __name__ == "__main__":
    sys.exit(main())
