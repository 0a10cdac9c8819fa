#!/usr/bin/env python3
"""Runs Windows programs under Wine the way the tests need: a fresh prefix in a
temporary folder, a private Xvfb display with openbox framing Wine's own
desktop (where Wine stacks, activates and frames the windows as Windows does),
optionally a private CUPS scheduler whose default queue turns each job into a
PDF file, and nothing left behind: wineserver, cupsd, openbox and Xvfb are
stopped, the folder removed.

As a command (the command runs with WINEPREFIX, DISPLAY, CUPS_SERVER set, and
VELMO_WINE_PAGES, the folder where printed jobs land as job-N.pdf):

    python3 tools/windows/winetest.py [--printer|--no-printer] [--no-desktop] [--out DIR] -- CMD ARG...

As a module:

    with WineSession(printer=True) as wine:
        wine.run(["wine", "velmo.exe", "--version"])
        pages = wine.pages()
"""

import argparse
import grp
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
WINESERVER = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
WINE_FONTS = "/usr/share/wine/fonts"  # Debian's fonts-wine
CUPSD = shutil.which("cupsd") or "/usr/sbin/cupsd"  # not on a user's PATH

# Names CUPS reads from the scheduler's own folder (ServerBin): the real ones,
# and a backend folder holding only the test queue's backend.
CUPS_BIN_DIRS = ("filter", "daemon", "cgi-bin", "monitor", "notifier", "driver")

BACKEND = """#!/bin/sh
# Backend of the Wine tests' queue: each job lands whole in the folder its
# device URI names, as job-ID.pdf.
if [ $# -eq 0 ]; then
    echo 'direct velmo-pdf "Unknown" "Velmo test pages"'
    exit 0
fi
dir=${DEVICE_URI#velmo-pdf:}
if [ -n "$6" ]; then cat "$6"; else cat; fi >"$dir/job-$1.part" || exit 1
mv "$dir/job-$1.part" "$dir/job-$1.pdf"
"""


class WineError(RuntimeError):
    pass


def _wait_for(check, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return
        time.sleep(0.1)
    raise WineError(f"{what} did not come up within {seconds} s")


def _stop(proc):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class WineSession:
    """A fresh Wine prefix with its own display and, if asked, printer."""

    def __init__(self, printer=False, cups=None, host_fonts=False, size="1280x1024", lang="C.UTF-8",
                 desktop=True):
        # printer: a private CUPS with the PDF queue as default. cups=True without
        # printer: a scheduler with no queue at all. Neither: no scheduler, and
        # CUPS_SERVER names a socket that is not there, so the host's never answers.
        # desktop: every program inside Wine's own desktop, one X window of the
        # display's size, where Wine stacks, activates and frames the windows as
        # Windows does; without it each window is the X window manager's.
        self.printer = printer
        self.desktop = desktop
        self.cups = printer if cups is None else cups
        self.host_fonts = host_fonts
        self.size = size
        self.lang = lang
        self.procs = []
        self.dir = None
        self.env = None

    # -- setting up ---------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        self.dir = Path(tempfile.mkdtemp(prefix="velmo-wine."))
        # CUPS's filters run as its own user when the scheduler is root's: they
        # must be able to pass through (not list) this folder.
        os.chmod(self.dir, 0o711)
        home = self.dir / "home"
        runtime = self.dir / "runtime"
        for d in (home, runtime, self.dir / "tmp", self.dir / "pages", self.dir / "scratch"):
            d.mkdir(mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("LC_", "WINE", "XDG_", "CUPS_", "DBUS_", "QT_", "TMP", "DISPLAY",
                                    "XAUTHORITY", "WAYLAND_", "FONTCONFIG_"))}
        # Wine links the prefix's Desktop and Documents to the account's own
        # folders and writes menus there: it gets a home of its own.
        env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime),
                   XDG_CONFIG_HOME=str(home / ".config"), XDG_DATA_HOME=str(home / ".local/share"),
                   XDG_CACHE_HOME=str(home / ".cache"), LANG=self.lang, LC_ALL=self.lang,
                   # Debian's Wine makes its server's folder in TMPDIR and leaves it there.
                   TMPDIR=str(self.dir / "tmp"),
                   WINEPREFIX=str(self.dir / "prefix"), WINEARCH="win64", WINEDEBUG="-all",
                   # Wine's OpenGL (Mesa) would keep a shader cache in the home.
                   MESA_SHADER_CACHE_DISABLE="true",
                   # No Mono or Gecko installer prompts, no menu entries on the host.
                   WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                   VELMO_WINE_PAGES=str(self.dir / "pages"), VELMO_WINE_TMP=str(self.dir / "scratch"))
        if not self.host_fonts:
            # Wine finds fonts through fontconfig. Offered only its own faces
            # (Tahoma and the like), the prefix is a Windows without Japanese
            # fonts, whatever the host has.
            conf = self.dir / "fonts.conf"
            conf.write_text("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                            f"  <dir>{WINE_FONTS}</dir>\n  <cachedir>{self.dir}/fc</cachedir>\n</fontconfig>\n")
            env["FONTCONFIG_FILE"] = str(conf)
        self.env = env
        self._start_display()
        self._start_cups()
        with open(self.dir / "wineboot.log", "wb") as log:
            self.run(["wine", "wineboot", "--init"], timeout=180, stdout=log, stderr=subprocess.STDOUT)
            if self.desktop:
                explorer = r"HKCU\Software\Wine\Explorer"
                for key, name, value in ((explorer, "Desktop", "Default"),
                                         (explorer + r"\Desktops", "Default", self.size)):
                    self.run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"], timeout=60,
                             stdout=log, stderr=subprocess.STDOUT)
            self.run([WINESERVER, "-w"], timeout=180, stdout=log, stderr=subprocess.STDOUT)

    def _spawn(self, args, log, env=None, **kw):
        out = open(self.dir / log, "wb")
        proc = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT, **kw)
        out.close()
        self.procs.append(proc)
        return proc

    def _start_display(self):
        read, write = os.pipe()
        # -noreset: the X server would otherwise reset as its last client leaves,
        # turning away one that connects meanwhile.
        # Wine's desktop gets the size asked for, the X screen room for its frame too.
        width, height = (int(n) for n in self.size.split("x"))
        screen = f"{width + 64}x{height + 64}" if self.desktop else self.size
        self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", screen + "x24",
                     "-nolisten", "tcp", "-noreset", "-ac"], "xvfb.log", pass_fds=(write,))
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise WineError("Xvfb did not start: " + (self.dir / "xvfb.log").read_text(errors="replace"))
        self.env["DISPLAY"] = ":" + number.decode().strip()
        # The window manager's title bars use the host's fonts, whatever Wine sees.
        wm_env = {k: v for k, v in self.env.items() if k != "FONTCONFIG_FILE"}
        wm = ["openbox", "--sm-disable"]
        if self.desktop:
            # It frames Wine's desktop alone, and keeps no key for itself:
            # Alt+F4 and the like go to the programs inside.
            rc = self.dir / "openbox-rc.xml"
            rc.write_text('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">\n'
                          '  <keyboard></keyboard>\n</openbox_config>\n')
            wm += ["--config-file", str(rc)]
        self._spawn(wm, "openbox.log", env=wm_env)

        def wm_up():
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                               capture_output=True, text=True)
            return "window id" in r.stdout
        _wait_for(wm_up, 30, "openbox")

    def _start_cups(self):
        cups = self.dir / "cups"
        socket = cups / "socket"
        self.env["CUPS_SERVER"] = str(socket)
        if not self.cups:
            return
        etc, spool, binary = cups / "etc", cups / "spool", cups / "bin"
        for d in (etc / "ppd", spool / "tmp", cups / "cache", cups / "state", cups / "log", binary / "backend"):
            d.mkdir(parents=True)
        for d in (cups, binary, binary / "backend"):
            d.chmod(0o755)
        for name in CUPS_BIN_DIRS:
            if Path("/usr/lib/cups", name).exists():
                (binary / name).symlink_to(Path("/usr/lib/cups", name))
        backend = binary / "backend" / "velmo-pdf"
        backend.write_text(BACKEND)
        # 0700: as root's, CUPS runs it as root, so it may write the pages folder.
        backend.chmod(0o700)
        root = os.geteuid() == 0
        (etc / "cups-files.conf").write_text(
            f"ServerRoot {etc}\nRequestRoot {spool}\nTempDir {spool}/tmp\nCacheDir {cups}/cache\n"
            f"StateDir {cups}/state\nServerBin {binary}\nDataDir /usr/share/cups\n"
            f"AccessLog {cups}/log/access_log\nErrorLog {cups}/log/error_log\nPageLog {cups}/log/page_log\n"
            f"Printcap {cups}/printcap\nFileDevice No\n"
            + ("SystemGroup root\n" if root else f"SystemGroup {_group_name()}\n"))
        (etc / "cupsd.conf").write_text(
            f"Listen {socket}\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
            "DefaultAuthType None\nLogLevel info\nMaxLogSize 0\nJobRetryLimit 0\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        if self.printer:
            shutil.copy(HERE / "pdf-queue.ppd", etc / "ppd" / "PDF.ppd")
            (etc / "printers.conf").write_text(
                "<DefaultPrinter PDF>\nInfo Velmo test queue\nMakeModel Velmo test queue, PDF\n"
                f"DeviceURI velmo-pdf:{self.dir / 'pages'}\nState Idle\nAccepting Yes\nShared No\n"
                "JobSheets none none\nOpPolicy default\nErrorPolicy abort-job\n</DefaultPrinter>\n")
        if root:
            # Root's scheduler hands the pages folder to the backend as root,
            # and the spool to the filters as lp; it sets the modes itself.
            os.chmod(self.dir / "pages", 0o755)
        self.cupsd = self._spawn([CUPSD, "-f", "-c", str(etc / "cupsd.conf"), "-s", str(etc / "cups-files.conf")],
                                 "cupsd.log")

        def scheduler_up():
            if self.cupsd.poll() is not None:
                raise WineError("cupsd ended: " + self._log("cupsd.log") + self._log("cups/log/error_log"))
            r = subprocess.run(["lpstat", "-h", str(socket), "-r"], env=self.env, capture_output=True, text=True)
            return r.stdout.strip() == "scheduler is running"
        _wait_for(scheduler_up, 30, "cupsd")

    # -- using --------------------------------------------------------------

    def run(self, args, timeout=120, check=True, capture_output=False, text=False, env=None, **kw):
        """Runs args in the session's environment (or env, made from it); returns
        the CompletedProcess. On a timeout or an interrupt, all that the command
        started is ended. Output is captured through files, not pipes: a Wine
        service the command starts (the desktop, the spooler) would hold a pipe
        open long after the command has ended."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            if capture_output:
                kw.update(stdout=out, stderr=err)
            with subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL,
                                  start_new_session=True, **kw) as proc:
                try:
                    proc.wait(timeout=timeout)
                except BaseException:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
                    raise
            captured = [None, None]
            if capture_output:
                for i, f in enumerate((out, err)):
                    f.seek(0)
                    data = f.read()
                    captured[i] = data.decode("utf-8", "replace") if text else data
        if check and proc.returncode != 0:
            raise WineError(f"{args[0]} exited with {proc.returncode}")
        return subprocess.CompletedProcess(args, proc.returncode, *captured)

    def pages(self, count=None, timeout=60):
        """The printed jobs' PDFs; with count, waits until that many have arrived."""
        folder = self.dir / "pages"
        if count is not None:
            _wait_for(lambda: len(list(folder.glob("job-*.pdf"))) >= count, timeout, f"{count} printed job(s)")
        return sorted(folder.glob("job-*.pdf"))

    def screenshot(self, path, crop=None):
        """The display, or with crop=(x, y, w, h) that part of Wine's desktop."""
        self.run(["import", "-window", self.desktop_window() or "root", str(path)], timeout=30)
        if crop:
            x, y, w, h = crop
            self.run(["mogrify", "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(path)], timeout=30)

    def desktop_window(self):
        """The X window of Wine's desktop, once a program has opened it."""
        if not self.desktop:
            return None
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "explorer.exe"], env=self.env,
                           capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def _log(self, name):
        p = self.dir / name
        return "\n" + p.read_text(errors="replace") if p.exists() else ""

    # -- ending -------------------------------------------------------------

    def close(self):
        if self.env and Path(self.env["WINEPREFIX"]).exists():
            for how in ("-k", "-w"):  # end every Wine process, then wait for the server
                try:
                    subprocess.run([WINESERVER, how], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                except subprocess.TimeoutExpired:
                    pass
        for proc in reversed(self.procs):
            _stop(proc)
        self.procs = []
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


def _group_name():
    return grp.getgrgid(os.getegid()).gr_name


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    printing = parser.add_mutually_exclusive_group()
    printing.add_argument("--printer", action="store_true", help="a private CUPS with the PDF queue as default")
    printing.add_argument("--no-printer", action="store_true", help="a private CUPS with no queue")
    parser.add_argument("--host-fonts", action="store_true", help="let Wine see the host's fonts")
    parser.add_argument("--no-desktop", action="store_true",
                        help="each window on the X window manager instead of inside Wine's desktop")
    parser.add_argument("--out", help="copy the printed jobs and the logs here before cleaning up")
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    # A signal ends the session through the with-block, so it still cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(129))
    with WineSession(printer=args.printer, cups=args.printer or args.no_printer, host_fonts=args.host_fonts,
                     desktop=not args.no_desktop) as wine:
        try:
            status = wine.run(command, timeout=args.timeout, check=False).returncode
        finally:
            if args.out:
                out = Path(args.out)
                out.mkdir(parents=True, exist_ok=True)
                for f in wine.pages():
                    shutil.copy(f, out / f.name)
                for log in ("cupsd.log", "cups/log/error_log", "cups/log/page_log"):
                    if (wine.dir / log).exists():
                        shutil.copy(wine.dir / log, out / log.replace("/", "-"))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
