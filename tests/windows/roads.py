"""The real Windows program under Wine, a black box driven by keys through the
X server and read as Windows itself reports its windows (winlist.exe):
which window is in the foreground, the z-order, the task bar, the owners.
Every part runs in a fresh Wine prefix of its own (tools/windows/winetest.py),
inside Wine's desktop.

The answers are the pattern of columns the Linux roads use; the reports
expected follow from the profile the program shows, read from the window
titles, not from the scoring key."""

import datetime
import re
import shutil
import subprocess
import time
import zipfile
from pathlib import Path

from winetest import WINESERVER, WineSession

MENU, PROFILE, SAVE = "ヴェルモ", "プロフィール", "PDFとして保存"
COLUMNS = ["ほとんど", "しばしば", "時々", "まれに", "ほとんど無い"]
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmo"
TIMEOUT = 60


class RoadError(AssertionError):
    pass


def poll(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RoadError(f"timed out waiting for {what}")
        time.sleep(0.15)


def column(page, item):
    """The first column on odd pages, the last on even ones, 時々 for item 2."""
    if item == 2:
        return 3
    return 1 if page % 2 else 5


class Velmo:
    """The program running in a session, and what Windows says of its windows."""

    def __init__(self, wine, exe, lister, out, args=(), name="velmo"):
        self.wine, self.lister, self.out = wine, str(lister), out
        self.stdout = open(out / f"{name}.stdout", "wb")
        self.stderr = open(out / f"{name}.stderr", "wb")
        self.proc = subprocess.Popen(["wine", str(exe), *args], env=wine.env, stdin=subprocess.DEVNULL,
                                     stdout=self.stdout, stderr=self.stderr, start_new_session=True)
        self.name = name

    def windows(self):
        """The visible top-level windows with a title, from the top down:
        dicts of hwnd, flags, rect and client (x, y, w, h), owner, title."""
        r = self.wine.run(["wine", self.lister, "windows"], capture_output=True, text=True, check=False)
        found = []
        for line in r.stdout.splitlines():
            parts = line.rstrip("\r").split("\t")
            if len(parts) == 6:
                hwnd, flags, rect, client, owner, title = parts
                found.append(dict(hwnd=hwnd, flags=flags, rect=tuple(int(n) for n in rect.split(",")),
                                  client=tuple(int(n) for n in client.split(",")), owner=owner, title=title))
        return found

    def ours(self):
        return [w for w in self.windows() if w["title"] not in ("Program Manager",)]

    def window(self, title):
        return next((w for w in self.ours() if w["title"] == title), None)

    def front(self, title, why, owner=None):
        """title is on top and in the foreground (and, if given, owned by owner)."""
        def up():
            ws = self.ours()
            top = ws[0] if ws else None
            ok = top and top["title"] == title and "F" in top["flags"] and (owner is None or top["owner"] == owner)
            return top if ok else None
        try:
            return poll(f"{title} in front after {why}", up)
        except RoadError:
            shot = self.out / f"failed-{len(list(self.out.glob('failed-*.png'))) + 1}.png"
            self.wine.screenshot(shot)
            raise RoadError(f"{title} not in front after {why} (see {shot.name}): "
                            f"{[(w['title'], w['owner'], w['flags']) for w in self.ours()]}")

    def key(self, *keys, pause=0.25):
        subprocess.run(["xdotool", "key", "--delay", "120", *keys], env=self.wine.env, check=True)
        time.sleep(pause)

    def shot(self, title, name):
        w = poll(f"{title} to take its picture", lambda: self.window(title))
        time.sleep(0.5)  # the last paint
        x, y, width, height = w["rect"]
        self.wine.screenshot(self.out / f"{name}.png", crop=(x, y, width, height))
        return self.out / f"{name}.png"

    def wait(self, timeout=TIMEOUT):
        try:
            return self.proc.wait(timeout)
        finally:
            self.stdout.close()
            self.stderr.close()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stdout.close()
        self.stderr.close()

    def errors(self):
        return (self.out / f"{self.name}.stderr").read_text(errors="replace")


# -- pages and files --------------------------------------------------------

def pdfinfo(pdf):
    r = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True)
    return {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in r.stdout.splitlines() if ":" in line)}


def gray(pdf, dpi=50):
    """The first page as rows of 0-255 gray values."""
    base = Path(pdf).with_suffix("")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", "1", "-l", "1", "-singlefile", str(pdf),
                    str(base)], check=True)
    data = Path(f"{base}.pgm").read_bytes()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return [fields[4][y * width:(y + 1) * width] for y in range(height)]


def ink(rows):
    return sum(1 for row in rows for v in row if v < 160) / max(1, sum(len(r) for r in rows))


def turned(rows):
    """A page turned a quarter clockwise: how a printer's portrait sheet holds a
    landscape page, read the right way up."""
    return [bytes(row[x] for row in reversed(rows)) for x in range(len(rows[0]))]


def difference(a, b):
    """The share of pixels two pages differ in by more than half the gray
    scale, the first turned as it must be to stand as the second."""
    for _ in range(4):
        if len(a) == len(b) and len(a[0]) == len(b[0]):
            break
        a = turned(a)
    else:
        return 1.0
    best = 1.0
    for _ in range(2):  # the sheet may hold it either way round
        differ = sum(1 for ra, rb in zip(a, b) for va, vb in zip(ra, rb) if abs(va - vb) > 128)
        best = min(best, differ / (len(a) * len(a[0])))
        a = turned(turned(a))
    return best


def pdftext(pdf):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", str(pdf), "-"], capture_output=True,
                          text=True).stdout


def user_dir(wine):
    return next(d for d in (Path(wine.env["WINEPREFIX"]) / "drive_c/users").iterdir() if d.name != "Public")


def files_in_profile(wine):
    """The profile's files, and those of the home Wine links its Documents,
    Desktop and the like to (as ~/...)."""
    base, home = user_dir(wine), Path(wine.env["HOME"])
    found = {str(p.relative_to(base)) for p in base.rglob("*")}
    return found | {"~/" + str(p.relative_to(home)) for p in home.rglob("*")}


def registry_keys(wine, name):
    """HKCU's keys, from wine reg export (reg query loses Japanese to the console)."""
    path = Path(wine.env["VELMO_WINE_TMP"]) / f"{name}.reg"
    wine.run(["wine", "reg", "export", "HKCU", str(path), "/y"], capture_output=True)
    text = path.read_bytes().decode("utf-16")
    return {line[1:-1] for line in text.splitlines() if line.startswith("[") and line.endswith("]")}


def registry_values(wine, key):
    path = Path(wine.env["VELMO_WINE_TMP"]) / "values.reg"
    if wine.run(["wine", "reg", "export", key, str(path), "/y"], capture_output=True, check=False).returncode:
        return {}
    values = {}
    for line in path.read_bytes().decode("utf-16").splitlines():
        m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))', line)
        if m:
            name = re.sub(r"\\(.)", r"\1", m.group(1))
            values[name] = int(m.group(3), 16) if m.group(3) else re.sub(r"\\(.)", r"\1", m.group(2))
    return values


def windows_path(wine, path):
    return wine.run(["wine", "winepath", "-w", str(path)], capture_output=True, text=True).stdout.strip()


def unpack(stage_zip, folder):
    folder.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(stage_zip) as z:
        z.extractall(folder)
    return next(folder.glob("*/velmo.exe"))


# -- the roads --------------------------------------------------------------

def answer_by_keys(v, check):
    """テスト実行 from the menu, every item by Tab and Space, 回答終了: the
    profile. Each page's first button has the keyboard as the page comes."""
    v.key("shift+Tab", "shift+Tab", "space")
    v.front("KIVO1", "テスト実行")
    pages = [w for w in v.ours() if re.fullmatch(r"KIVO\d", w["title"])]
    check("テスト実行 opens six pages, page 1 in front", len(pages) == 6, [w["title"] for w in pages])
    check("the pages are out of the task bar, the menu in it",
          all("T" not in w["flags"] for w in pages) and "T" in v.window(MENU)["flags"],
          [(w["title"], w["flags"]) for w in v.ours()])
    check("no screen has a close box", all("S" not in w["flags"] for w in v.ours()),
          [(w["title"], w["flags"]) for w in v.ours()])
    for page in range(1, 7):
        v.key(*["Tab"] * (1 if page == 1 else 2))
        for item in range(1, 8):
            option = column(page, item)
            keys = ["Tab"] * (option - 1) + ["space"]
            keys += ["Tab"] * (5 - option + 1 if item < 7 else 5 - option + 2)
            v.key(*keys, pause=0.05)
        if page == 1:
            v.shot("KIVO1", "frmKIVO1")
        v.key("space")
        if page < 6:
            v.front(f"KIVO{page + 1}", f"the last button of page {page}")
    v.front(PROFILE, "回答終了")


def closes_ignored(v, titles, check):
    before = [(w["title"], w["hwnd"]) for w in v.ours()]
    for title in titles:
        v.wine.run(["wine", v.lister, "close", title], check=False)
    v.key("alt+F4")
    time.sleep(0.8)  # a close acted on takes the window well within this
    after = [(w["title"], w["hwnd"]) for w in v.ours()]
    check(f"Alt+F4 and closing {', '.join(titles)} change nothing", after == before, (before, after))


def road(args, out, check):
    """A printer: the menu, an explanation printed, a whole test by keys, the
    profile printed, every report, one printed, 終了."""
    out = out / "road"
    out.mkdir(parents=True, exist_ok=True)
    with WineSession(printer=True) as wine:
        exe = unpack(args.zip, Path(wine.env["VELMO_WINE_TMP"]) / "program")
        keys_before = registry_keys(wine, "before")
        files_before = files_in_profile(wine)
        v = Velmo(wine, exe, args.lister, out)
        try:
            menu = v.front(MENU, "start")
            check("the menu is in the task bar and has no close box", menu["flags"] == "FT", menu["flags"])
            x, y, w, h = menu["client"]
            check("the menu's client area is its design size, centred on the desktop",
                  (w, h) == (651, 573) and abs(2 * x + w - 1280) <= 2 and abs(2 * y + h - 1024) <= 2,
                  menu["client"])
            v.shot(MENU, "frmBunseki")
            closes_ignored(v, [MENU], check)

            # An explanation: Space on 意欲 (the menu's first button), its
            # print, after which the menu is in front.
            v.key("space")
            v.front("意欲", "Space on 意欲")
            v.shot("意欲", "frmIyoku")
            v.key("Tab", "space")
            v.front(MENU, "印刷 on 意欲")
            wine.pages(count=1, timeout=90)

            answer_by_keys(v, check)
            v.shot(PROFILE, "frmSaiten")
            closes_ignored(v, [PROFILE, "KIVO1"], check)
            v.key("space")
            v.front(PROFILE, "印刷 on the profile")
            pages = wine.pages(count=2, timeout=90)
            shutil.copy(pages[1], out / "printed-profile.pdf")

            v.key("Tab", "space")
            report = v.front("意欲－高得点（25～30）", "診断報告")
            reports = [w["title"] for w in v.ours() if "得点" in w["title"]]
            check("診断報告 opens the reports, the drive report in front", len(reports) >= 2, reports)
            v.shot(report["title"], "frmIyokuHigh")
            v.key("space")
            v.front(report["title"], "印刷 on the report")
            pages = wine.pages(count=3, timeout=90)
            shutil.copy(pages[2], out / "printed-report.pdf")
            for i, title in enumerate(reports):
                v.key("Tab", "space")
                following = reports[i + 1] if i + 1 < len(reports) else MENU
                v.front(following, f"確認 on {title}")

            # 終了: Tab from テスト実行, where the focus was.
            v.key("Tab", "space")
            status = v.wait()
            check("終了 ends the program with status 0", status == 0, status)
            check("and no window of it is left", not [w for w in v.ours() if w["owner"] in ("-", "velmo")
                                                     and w["title"] != "Program Manager"], v.ours())
            check("it found its faces (nothing said of missing fonts)", "フォント" not in v.errors(),
                  v.errors())
        finally:
            v.kill()
            wine.run([WINESERVER, "-w"], timeout=60, check=False)

        pages = wine.pages()
        check("three prints made three jobs at the queue", len(pages) == 3, pages)
        for n, page in enumerate(pages, 1):
            info = pdfinfo(page)
            check(f"job {n}: one A4 page from Wine's PostScript driver",
                  info.get("Pages") == "1" and "(A4)" in info.get("Page size", "")
                  and "Wine PostScript" in info.get("Creator", ""), info)
            check(f"job {n}: the page has the screen's ink", ink(gray(page)) > 0.01, ink(gray(page)))
        keys_left = registry_keys(wine, "after") - keys_before
        # Wine's own spooler notes the queue it found for the prefix.
        keys_left = {k for k in keys_left if "Printers" not in k and "Devices" not in k
                     and "PrinterPorts" not in k}
        check("the program wrote no registry key", not keys_left, sorted(keys_left))
        # Wine's spooler keeps the queue's PPD in %TEMP% as it prints.
        new_files = {f for f in files_in_profile(wine) - files_before if not f.startswith("Temp/wine_ppds")}
        check("nor any file in the profile", not new_files, sorted(new_files))


def no_printer(args, out, check):
    """No printer: the profile's 印刷 tells why and offers the page as a PDF;
    it is saved by keys. Then a logoff over an open message ends the program."""
    out = out / "no-printer"
    out.mkdir(parents=True, exist_ok=True)
    with WineSession(cups=True) as wine:
        exe = unpack(args.zip, Path(wine.env["VELMO_WINE_TMP"]) / "program")
        keys_before = registry_keys(wine, "before")
        files_before = files_in_profile(wine)
        v = Velmo(wine, exe, args.lister, out)
        try:
            v.front(MENU, "start")
            answer_by_keys(v, check)
            v.key("space")
            box = v.front(MENU, "印刷 with no printer", owner=PROFILE)
            check("the message is modal: the profile waits", "M" in v.window(PROFILE)["flags"], v.ours())
            v.shot(MENU, "message-no-printer")
            v.key("Tab", "space")
            v.front(SAVE, "PDFとして保存…", owner=PROFILE)
            v.shot(SAVE, "save-dialog")
            v.key("Return")
            v.front(PROFILE, "Return in the save dialog")
            documents = user_dir(wine) / "Documents"
            name = f"ヴェルモ_{PROFILE}_{datetime.date.today().isoformat()}.pdf"
            saved = poll(f"{name} in the documents folder",
                         lambda: (documents / name) if (documents / name).exists() else None)
            shutil.copy(saved, out / "saved-profile.pdf")
            info = pdfinfo(saved)
            check("the saved page is one A4 page, landscape as the profile",
                  info.get("Pages") == "1" and "842 x 595" in info.get("Page size", ""), info)
            text = re.sub(r"\s", "", pdftext(saved))
            check("its text is text, the scales' names in it", all(s in text for s in ("意欲", "確信", "自己練磨")),
                  text[:200])
            check("and the buttons are not on it", "印刷" not in text and "診断報告" not in text, text[:200])

            # A logoff over the open message: nothing holds it up, and the
            # program ends.
            v.key("space")
            v.front(MENU, "印刷 again", owner=PROFILE)
            r = wine.run(["wine", "wineboot", "--end-session"], timeout=120, check=False)
            check("a logoff over an open message is not held up", r.returncode == 0, r.returncode)
            status = v.wait()
            check("and it ends the program", status is not None, status)
        finally:
            v.kill()
            wine.run([WINESERVER, "-w"], timeout=60, check=False)
        new_files = files_in_profile(wine) - files_before
        check("the saved page is the only file the program left",
              new_files == {f"~/{name}"}, sorted(new_files))
        keys_left = registry_keys(wine, "after") - keys_before
        check("the save dialog and the program left no registry key", not keys_left, sorted(keys_left))

    printed = out.parent / "road" / "printed-profile.pdf"
    if printed.exists():
        # The same answers, the same profile: the page the printer got is the
        # page the user saves, which holds no button (its text above).
        share = difference(gray(printed), gray(out / "saved-profile.pdf"))
        check(f"the printed profile is the saved page ({share:.2%} of the pixels differ)", share < 0.01, share)


def start(args, out, check):
    """The zip unpacked into a folder with a space and Japanese in its name:
    --version and --help on a console, --help in a message box without one,
    and the program without its fonts folder."""
    out = out / "start"
    out.mkdir(parents=True, exist_ok=True)
    with WineSession() as wine:
        folder = user_dir(wine) / "Desktop" / "USB メモリ"
        exe = unpack(args.zip, folder)
        r = wine.run(["wine", str(exe), "--version"], capture_output=True, text=True, check=False)
        check("--version prints the version", r.returncode == 0 and r.stdout.strip() == "velmo 0.1",
              (r.returncode, r.stdout))
        r = wine.run(["wine", str(exe), "--help"], capture_output=True, text=True, check=False)
        check("--help prints the usage in Japanese", r.returncode == 0 and "バージョンを表示します" in r.stdout,
              (r.returncode, r.stdout))
        r = wine.run(["wine", str(exe), "--frobnicate"], capture_output=True, text=True, check=False)
        check("an unknown option is refused with status 2", r.returncode == 2 and "--frobnicate" in r.stderr,
              (r.returncode, r.stderr))

        # Started from the Start menu or Explorer, it has no console.
        v = Velmo(wine, "start", args.lister, out, args=["/wait", "/unix", str(exe), "--help"], name="help")
        try:
            box = v.front("ヴェルモ", "--help without a console")
            v.shot("ヴェルモ", "help-box")
            check("--help without a console is a message box", box["owner"] == "-", box)
            v.key("Return")
            check("Return closes it and the program ends", v.wait() == 0, v.proc.returncode)
        finally:
            v.kill()

        # Without the fonts beside it: it starts and says which faces it lacks.
        bare = Path(wine.env["VELMO_WINE_TMP"]) / "bare"
        bare.mkdir()
        shutil.copy(exe, bare / "velmo.exe")
        v = Velmo(wine, bare / "velmo.exe", args.lister, out, name="no-fonts")
        try:
            v.front(MENU, "start without the fonts folder")
            v.key("shift+Tab", "space")
            check("without the fonts folder it runs and ends with 終了", v.wait() == 0, v.proc.returncode)
            check("and says the Japanese faces are missing", "日本語フォントが見つかりません" in v.errors(),
                  v.errors())
        finally:
            v.kill()


def installer(args, out, check):
    """Silent install into a fresh prefix, the installed program from the Start
    menu's path, silent uninstall, and nothing left."""
    out = out / "installer"
    out.mkdir(parents=True, exist_ok=True)
    with WineSession() as wine:
        files_before = files_in_profile(wine)
        keys_before = registry_keys(wine, "before")
        r = wine.run(["wine", str(args.setup), "/S"], timeout=300, check=False)
        wine.run([WINESERVER, "-w"], timeout=120, check=False)
        check("the silent install succeeds without an administrator", r.returncode == 0, r.returncode)

        base = user_dir(wine)
        target = base / "AppData/Local/Programs/Velmo"
        with zipfile.ZipFile(args.zip) as z:
            shipped = {n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/")}
        installed = {str(p.relative_to(target)) for p in target.rglob("*") if p.is_file()} if target.exists() else set()
        check("it installs the zip's files and an uninstaller", installed == shipped | {"uninstall.exe"},
              sorted(installed ^ (shipped | {"uninstall.exe"})))
        install_dir = windows_path(wine, target)
        link = base / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ヴェルモ.lnk"
        exe_path = f"{install_dir}\\velmo.exe"
        data = link.read_bytes() if link.exists() else b""
        check("the Start menu's ヴェルモ starts the installed program",
              exe_path.encode("utf-16-le") in data or exe_path.encode("latin-1") in data, link)
        values = registry_values(wine, UNINSTALL_KEY)
        table = [("DisplayName", "ヴェルモ"), ("Publisher", "Velmo developers"), ("InstallLocation", install_dir),
                 ("UninstallString", f'"{install_dir}\\uninstall.exe"'),
                 ("QuietUninstallString", f'"{install_dir}\\uninstall.exe" /S'),
                 ("DisplayIcon", f"{install_dir}\\velmo.exe,0"), ("NoModify", 1), ("NoRepair", 1)]
        for name, value in table:
            check(f"Apps & features: {name}", values.get(name) == value, values.get(name))
        check("Apps & features: DisplayVersion and EstimatedSize",
              bool(values.get("DisplayVersion")) and values.get("EstimatedSize", 0) > 1000, values)

        v = Velmo(wine, exe_path, args.lister, out, name="installed")
        try:
            v.front(MENU, "starting the installed program")
            v.key("shift+Tab", "space")
            check("the installed program runs and ends with 終了", v.wait() == 0, v.proc.returncode)
            check("with its faces", "フォント" not in v.errors(), v.errors())
        finally:
            v.kill()
        wine.run([WINESERVER, "-w"], timeout=60, check=False)

        r = wine.run(["wine", windows_path(wine, target / "uninstall.exe"), "/S"], timeout=300, check=False)
        # The uninstaller runs on from a copy of itself in %TEMP%.
        wine.run([WINESERVER, "-w"], timeout=120, check=False)
        check("the silent uninstall succeeds", r.returncode == 0, r.returncode)
        left = files_in_profile(wine) - files_before
        # All that may stay until the next restart: the uninstaller's running
        # copy of itself and its folder, queued for deletion then.
        temp_copy = {f for f in left if re.fullmatch(r"AppData/Local/Temp/~nsu\d+\.tmp(/Un\.exe)?|Temp/~nsu\d+\.tmp(/Un\.exe)?", f)}
        check("until a restart only the uninstaller's own copy in %TEMP% is left", left == temp_copy, sorted(left))
        wine.run(["wine", "wineboot", "--restart"], capture_output=True, timeout=120)
        wine.run([WINESERVER, "-w"], timeout=120, check=False)
        left = files_in_profile(wine) - files_before
        check("after a restart no file or shortcut is left", not left, sorted(left))
        keys_left = registry_keys(wine, "after") - keys_before
        check("no registry key is left", not keys_left, sorted(keys_left))
