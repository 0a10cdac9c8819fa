#!/usr/bin/env python3
"""The Windows build's tests under Wine (bash tools/windows.sh --test), each
part in a fresh Wine prefix of its own (tools/windows/winetest.py):

  units       every test class of the runner (tests/windows), each in its own
              process: the offscreen ones on Qt's offscreen platform, the
              Windows desktop's on the real windows platform; the printing
              class again with a printer
  road        the real program from the unpacked zip, by keys: the menu, an
              explanation, a whole test, the profile, the reports, three
              prints that reach the queue (roads.py)
  no-printer  no printer: the offer to save, the saved page, the printed
              profile compared with it, a logoff over an open message
  start       --version, --help on a console and in a message box, the zip
              in a folder named in Japanese, the program without its fonts
  installer   silent install into a fresh prefix, the installed program,
              silent uninstall, nothing left

    python3 tests/windows/run.py --build DIR --setup SETUP.EXE --zip ZIP --out DIR [PART...]

OUT gets a JUnit file for each test class, the screenshots, the printed and
saved pages. The exit status is 1 when anything failed."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tools" / "windows"))
from winetest import WineSession  # noqa: E402
import roads  # noqa: E402

OFFSCREEN = f"offscreen:configfile={ROOT}/tests/support/offscreen.json"
# The classes that need the real windows platform: the Win32 desktop.
REAL_PLATFORM = {"TestWindowsDesktop"}
# Run again in a session with a printer: Wine's spooler on the private CUPS queue.
PRINTER = {"TestWindowsPrint"}

results = []


def check(name, ok, detail=""):
    results.append((name, bool(ok)))
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail and not ok else ""), flush=True)
    return ok


def run_class(wine, runner, name, out, suffix="", extra_env=None):
    # Wine keeps the host's QT_ variables from Windows programs; WINEQT_ ones
    # reach them without the prefix.
    env = dict(wine.env, WINEQT_QPA_PLATFORM="windows" if name in REAL_PLATFORM else OFFSCREEN,
               CUPS_SERVER=wine.env["CUPS_SERVER"] if wine.cups else "/nonexistent/cups.sock",
               **(extra_env or {}))
    text, xml = out / f"{name}{suffix}.txt", out / f"{name}{suffix}.xml"
    for f in (text, xml):
        f.unlink(missing_ok=True)
    started = time.monotonic()
    # Qt Test's own output goes to files: Wine hands a program's stdout to a
    # pipe only in part.
    r = wine.run(["wine", str(runner), name, "-o", f"{text},txt", "-o", f"{xml},junitxml"],
                 env=env, timeout=600, check=False, cwd=str(ROOT))
    took = time.monotonic() - started
    log = text.read_text(errors="replace") if text.exists() else ""
    totals = next((line for line in log.splitlines() if line.startswith("Totals:")), "no totals")
    fails = [line for line in log.splitlines() if line.startswith("FAIL!")]
    check(f"{name}{suffix} ({totals}; {took:.1f} s)", r.returncode == 0 and "Totals:" in log,
          "\n".join(fails) or f"exit status {r.returncode}")


def units(args, out):
    runner = Path(args.build) / "tests" / "windows" / "tests.exe"
    with WineSession() as wine:
        listing = wine.run(["wine", str(runner), "--list"], capture_output=True, text=True)
        classes = [c.strip() for c in listing.stdout.splitlines() if c.strip()]
        check("the runner lists its test classes", len(classes) > 10, listing.stdout)
        for name in classes:
            if not args.classes or name in args.classes:
                run_class(wine, runner, name, out)
    with WineSession(printer=True) as wine:
        for name in sorted(PRINTER):
            if not args.classes or name in args.classes:
                run_class(wine, runner, name, out, "-printer", {"VELMO_TEST_PRINTER": "accepting"})
        subprocess.run([shutil.which("cupsreject") or "/usr/sbin/cupsreject", "-h", wine.env["CUPS_SERVER"], "PDF"], env=wine.env, check=True,
                       capture_output=True)
        for name in sorted(PRINTER):
            if not args.classes or name in args.classes:
                run_class(wine, runner, name, out, "-refusing", {"VELMO_TEST_PRINTER": "refusing"})


def resources(args, out):
    """The icon, manifest and version resource velmo.exe carries."""
    exe = Path(args.build) / "app" / "velmo.exe"
    listing = subprocess.run(["wrestool", "-l", str(exe)], capture_output=True, text=True).stdout
    icons = listing.count("--type=3 ")
    check("the .exe has an icon group of 9 images", icons == 9 and "type=group_icon" in listing, listing)
    manifest = subprocess.run(["wrestool", "-x", "--raw", "-t", "24", str(exe)], capture_output=True).stdout.decode()
    table = [("per-monitor v2 DPI awareness", ">PerMonitorV2<"), ("UTF-8 code page", "<activeCodePage"),
             ("common controls 6", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'),
             ("Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), ("no elevation", 'level="asInvoker"')]
    for what, needle in table:
        check(f"the manifest asks for {what}", needle in manifest)
    version = subprocess.run(["wrestool", "-x", "--raw", "-t", "16", str(exe)], capture_output=True).stdout
    text = version.decode("utf-16-le", errors="replace")
    for key, value in (("ProductName", "ヴェルモ"), ("FileDescription", "ヴェルモ"), ("OriginalFilename", "velmo.exe")):
        check(f"the version resource: {key} {value}", f"{key}\0" in text and re.search(f"{key}\0+{value}\0", text),
              text)


PARTS = {"resources": resources,
         "units": units,
         "road": lambda args, out: roads.road(args, out, check),
         "no-printer": lambda args, out: roads.no_printer(args, out, check),
         "start": lambda args, out: roads.start(args, out, check),
         "installer": lambda args, out: roads.installer(args, out, check)}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--setup")
    parser.add_argument("--zip")
    parser.add_argument("--out", required=True)
    parser.add_argument("--classes", nargs="*", help="units: only these test classes")
    parser.add_argument("parts", nargs="*", default=list(PARTS))
    args = parser.parse_args(argv)
    args.lister = Path(args.build).resolve() / "tests" / "windows" / "winlist.exe"
    for name in ("setup", "zip"):
        if getattr(args, name):
            setattr(args, name, Path(getattr(args, name)).resolve())
    out = Path(args.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    for part in args.parts:
        print(f"== windows: {part} ==", flush=True)
        begun = time.monotonic()
        try:
            PARTS[part](args, out)
        except Exception as e:  # one part's fault is told, the others still run
            check(f"{part}: ran to its end", False, f"{type(e).__name__}: {e}")
        print(f"   ({part}: {time.monotonic() - begun:.0f} s)", flush=True)
    failed = [name for name, ok in results if not ok]
    print(f"windows: {len(results) - len(failed)} passed, {len(failed)} failed "
          f"({time.monotonic() - started:.0f} s)")
    for name in failed:
        print(f"  failed: {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
