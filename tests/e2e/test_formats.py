"""The sample made into the files that count in seconds, as a user does it in a real X window:
paste the block, File > Export > TSV (seconds)..., then choose a frame rate and "Tidy for
importers" on the Options tab and File > Export > JSON (mouth cues).... The times are checked
against a plain model of the sample's records (frame / rate, three decimals, halves to even)."""

import os
import sys
import tempfile
from fractions import Fraction

from desktop_session import DesktopSession, fail, run_window_test, wait_until
from orvalen_driver import FORMAT_OPTIONS, JSON_ITEM, TSV_ITEM
from test_user_flow import User


def records(expected_dat):
    """The frames and visemes of the Moho file the export writes for the sample."""
    lines = expected_dat.decode("utf-8-sig").split("\r\n")[1:-1]
    return [(int(line.split(" ", 1)[0]), line.split(" ", 1)[1]) for line in lines]


def seconds(frame, rate):
    """frame / rate to thousandths, halves to even (Python's round on an exact fraction)."""
    value = round(Fraction(frame) / Fraction(rate) * 1000)
    return f"{'-' if value < 0 else ''}{abs(value) // 1000}.{abs(value) % 1000:03d}"


def run(args):
    with open(args.expected, "rb") as f:
        keys = records(f.read())
    with tempfile.TemporaryDirectory(prefix="orvalen-formats-") as work, \
            DesktopSession() as session:
        user = User(session, args, work)
        orvalen, a = user.orvalen, user.a
        user.paste_sample()

        # The sample's own "Units Per Second" line gives 24.
        target = os.path.join(work, "take")
        user.export_to(target, format_item=TSV_ITEM)
        expected = "".join(f"{seconds(frame, 24)}\t{viseme}\n" for frame, viseme in keys)
        user.wait_for_file(target + ".tsv", expected.encode())
        user.no_error_box()

        orvalen.show_tab("Options")
        controls = orvalen.controls(FORMAT_OPTIONS)
        rate = controls[("spin button", "Frame rate")]
        tidy = controls[("check box", "Tidy for importers")]
        if rate.queryValue().currentValue != 0 or a.text_of(rate) != "from the text":
            fail(f'"Frame rate" starts at {a.text_of(rate)!r}, not "from the text"')
        if tidy.getState().contains(a.pyatspi.STATE_CHECKED):
            fail('"Tidy for importers" is on at start')
        rate.queryValue().currentValue = 25
        wait_until('"Frame rate" to hold 25', lambda: rate.queryValue().currentValue == 25)
        a.act(tidy, "Toggle")
        wait_until('"Tidy for importers" to be on',
                   lambda: tidy.getState().contains(a.pyatspi.STATE_CHECKED))
        root = session.run(["xwininfo", "-root"]).decode().split("Window id:")[1].split()[0]
        session.run(["xdotool", "windowfocus", root])
        session.screenshot(orvalen.window, os.path.join(args.shots, "options-formats.png"))

        # The sample starts at frame 0 and ends on the rest: tidying changes nothing here.
        user.export_to(target, format_item=JSON_ITEM)
        cues = []
        for i, (frame, viseme) in enumerate(keys):
            end = keys[i + 1][0] if i + 1 < len(keys) else frame + 1
            cues.append(f'    {{"start": {seconds(frame, 25)}, "end": {seconds(end, 25)}, '
                        f'"value": "{viseme}"}}')
        expected = ('{\n  "metadata": {"frameRate": 25, "source": null},\n  "mouthCues": [\n' +
                    ",\n".join(cues) + "\n  ]\n}\n")
        user.wait_for_file(target + ".json", expected.encode())
        user.no_error_box()
        if sorted(os.listdir(work)) != ["take.json", "take.tsv"]:
            fail(f"other files were written: {sorted(os.listdir(work))}")
        orvalen.exit()
    print(f"TSV and JSON exported on a real X display; screenshot in {args.shots}")


def main():
    return run_window_test(
        __doc__,
        run,
        [
            ("program", "the installed Orvalen2022"),
            ("clipboard", "the e2e_clipboard helper"),
            ("sample", "the keyframe text sample"),
            ("expected", "its Moho file"),
            ("shots", "folder for the screenshot"),
        ],
    )


if __name__ == "__main__":
    sys.exit(main())
