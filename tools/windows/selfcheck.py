#!/usr/bin/env python3
"""The Windows toolchain's self-check under Wine (bash tools/windows.sh --probe):
the probe .exe shows Japanese with the shipped IPA faces in a prefix that has no
Japanese fonts, prints one A4 page on the default printer with no dialog, sees
no printer where there is none, runs from the unpacked zip in any folder, and
the installer installs silently and uninstalls without leaving anything.

    python3 tools/windows/selfcheck.py SETUP.EXE ZIP OUT-DIR

OUT-DIR gets the screenshots, the printed page and the probe's reports."""

import re
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from winetest import WINESERVER, WineSession  # noqa: E402

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmo"
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail and not ok else ""), flush=True)


def report(path):
    """The probe's "key: value" lines."""
    values = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition(": ")
        values[key] = value
    return values


def labels(values):
    """{label text: (families, missing glyphs)} from a report."""
    found = {}
    for key, value in values.items():
        if key.startswith("label "):
            m = re.fullmatch(r"(.*); missing glyphs: (\d+)", value)
            found[key[6:]] = (m.group(1), int(m.group(2))) if m else (value, -1)
    return found


def user_dir(wine):
    return next(d for d in (Path(wine.env["WINEPREFIX"]) / "drive_c/users").iterdir() if d.name != "Public")


def unix_to_windows(wine, path):
    r = wine.run(["wine", "winepath", "-w", str(path)], capture_output=True, text=True)
    return r.stdout.strip()


def probe(wine, exe, name, *args, out, timeout=120):
    """Runs the probe; returns its report and exit status."""
    path = Path(wine.env["VELMO_WINE_TMP"]) / f"{name}.txt"
    r = wine.run(["wine", str(exe), "--report", str(path), *args], timeout=timeout, check=False)
    wine.run([WINESERVER, "-w"], timeout=60, check=False)
    if path.exists():
        shutil.copy(path, out / f"{name}.txt")
        return report(path), r.returncode
    return {}, r.returncode


def screenshot_of_probe(wine, exe, name, *args, out):
    """Shows the probe, photographs its window, and returns its report."""
    path = Path(wine.env["VELMO_WINE_TMP"]) / f"{name}.txt"
    proc = subprocess.Popen(["wine", str(exe), "--report", str(path), "--quit-after", "8000", *args],
                            env=wine.env, stdin=subprocess.DEVNULL)
    window = ""
    for _ in range(100):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "動作確認"], env=wine.env,
                           capture_output=True, text=True)
        window = r.stdout.split()[0] if r.stdout.split() else ""
        if window and path.exists() and "cancel button" in path.read_text(encoding="utf-8"):
            break
        time.sleep(0.1)
    time.sleep(1)  # the first paint after mapping
    if window:
        wine.run(["import", "-window", window, str(out / f"{name}.png")], check=False)
    proc.wait(60)
    wine.run([WINESERVER, "-w"], timeout=60, check=False)
    return report(path) if path.exists() else {}, bool(window)


def gray_page(pdf, dpi=50):
    """The first page of a PDF as rows of 0-255 gray values."""
    tmp = Path(pdf).with_suffix("")
    subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", "1", "-l", "1", "-singlefile", str(pdf), str(tmp)],
                   check=True)
    data = Path(f"{tmp}.pgm").read_bytes()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return [pixels[y * width:(y + 1) * width] for y in range(height)]


def ink(rows, top, bottom):
    """The share of dark pixels between two heights given as fractions of the page."""
    band = rows[int(len(rows) * top):int(len(rows) * bottom)]
    dark = sum(1 for row in band for v in row if v < 128)
    return dark / max(1, sum(len(row) for row in band))


def pdfinfo(pdf):
    r = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True)
    return dict(line.split(":", 1) for line in r.stdout.splitlines() if ":" in line)


def snapshot_files(wine):
    base = user_dir(wine)
    return {str(p.relative_to(base)) for p in base.rglob("*")}


def registry_values(wine, key):
    """A key's values from wine reg export (reg query prints through the console's
    code page, which loses Japanese): strings as str, DWORDs as int."""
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


def registry_keys(wine, name):
    """HKCU's keys, from wine reg export."""
    path = Path(wine.env["VELMO_WINE_TMP"]) / f"{name}.reg"
    wine.run(["wine", "reg", "export", "HKCU", str(path), "/y"], capture_output=True)
    text = path.read_bytes().decode("utf-16")
    return {line[1:-1] for line in text.splitlines() if line.startswith("[") and line.endswith("]")}


# -- the checks ------------------------------------------------------------

def fonts_and_zip(stage_zip, out):
    """A prefix without Japanese fonts: tofu without the IPA faces, Japanese with
    them, from the zip unpacked into a folder with a space and Japanese in its name."""
    with WineSession() as wine:
        folder = user_dir(wine) / "Desktop" / "USB メモリ"
        folder.mkdir(parents=True)
        with zipfile.ZipFile(stage_zip) as z:
            z.extractall(folder)
        exe = next(folder.glob("*/velmo.exe"))
        before = snapshot_files(wine)
        keys_before = registry_keys(wine, "zip-before")

        without, shown = screenshot_of_probe(wine, exe, "window-without-ipa", "--no-app-fonts", out=out)
        check("the probe's window maps under Wine and openbox", shown)
        drawn = labels(without)
        check("without the IPA faces this prefix has no Japanese glyphs",
              drawn and all(missing > 0 for _, missing in drawn.values()), drawn)

        with_ipa, shown = screenshot_of_probe(wine, exe, "window-with-ipa", out=out)
        drawn = labels(with_ipa)
        expected = {"ヴェルモ": "IPAPGothic", "この窓が見えれば、Windows 版の土台は動いています。": "IPAPMincho"}
        for text, family in expected.items():
            got = drawn.get(text, ("", -1))
            check(f"{text[:12]}… is drawn in {family} with every glyph", got == (family, 0), got)
        got = drawn.get("既定の書体：競技者の気分をはかる", ("", -1))
        check("the default face falls back to an IPA face for Japanese",
              got[0].startswith("IPA") and got[1] == 0, got)
        table = [("qt", "6.4.2 static"), ("platform", "windows"), ("style", "windowsvista"),
                 ("qtbase_ja", "loaded"), ("cancel button", "キャンセル"), ("exit", "0"),
                 ("app fonts", "IPAGothic, IPAPGothic, IPAMincho, IPAPMincho"),
                 # The manifest's UTF-8 code page; Wine 8 reports per-monitor
                 # awareness as 2 and knows no separate v2 context.
                 ("ansi code page", "65001")]
        for key, value in table:
            check(f"{key} is {value}", with_ipa.get(key) == value, with_ipa.get(key))

        check("the program is per-monitor DPI aware", with_ipa.get("dpi awareness") in ("per monitor v2", "2"),
              with_ipa.get("dpi awareness"))

        offscreen, status = probe(wine, exe, "offscreen", "-platform", "offscreen", "--quit-after", "500", out=out)
        check("the offscreen platform runs under Wine", offscreen.get("platform") == "offscreen" and status == 0,
              offscreen)

        added = snapshot_files(wine) - before
        check("the program wrote no file in the profile", not added, sorted(added))
        new_keys = registry_keys(wine, "zip-after") - keys_before
        check("the program wrote no registry key", not new_keys, sorted(new_keys))


def resources(exe):
    """The icon, manifest and version resource the .exe carries."""
    listing = subprocess.run(["wrestool", "-l", str(exe)], capture_output=True, text=True).stdout
    icons = re.findall(r"--type=3 ", listing)
    check("the .exe has an icon group of 9 images", len(icons) == 9 and "type=group_icon" in listing, listing)
    manifest = subprocess.run(["wrestool", "-x", "--raw", "-t", "24", str(exe)], capture_output=True).stdout.decode()
    table = [("per-monitor v2 DPI awareness", ">PerMonitorV2<"), ("UTF-8 code page", "<activeCodePage"),
             ("common controls 6", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'),
             ("Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), ("no elevation", 'level="asInvoker"')]
    for what, needle in table:
        check(f"the manifest asks for {what}", needle in manifest)
    version = subprocess.run(["wrestool", "-x", "--raw", "-t", "16", str(exe)], capture_output=True).stdout
    text = version.decode("utf-16-le", errors="replace")
    check("the version resource names the product ヴェルモ", re.search("ProductName\0+ヴェルモ\0", text) is not None,
          text)


def printing(out):
    with WineSession(printer=True) as wine:
        values, status = probe(wine, PROBE, "print", "--print", "--pdf",
                               str(Path(wine.env["VELMO_WINE_TMP"]) / "own.pdf"), "--quit-after", "500", out=out)
        check("the default printer is the CUPS queue", values.get("default printer") == "PDF", values)
        check("the page was printed with no dialog", values.get("printed") == "yes" and status == 0, values)
        pages = wine.pages(count=1, timeout=90)
        check("one job arrived at the queue", len(pages) == 1, pages)
        if not pages:
            return
        shutil.copy(pages[0], out / "printed.pdf")
        info = pdfinfo(pages[0])
        check("it is one page", info.get("Pages", "").strip() == "1", info.get("Pages"))
        check("the page is A4", "595 x 842" in info.get("Page size", ""), info.get("Page size"))
        check("Wine's PostScript driver made it", "Wine PostScript Driver" in info.get("Creator", ""),
              info.get("Creator"))
        rows = gray_page(out / "printed.pdf")
        # The heading line in the top tenth, the window below it.
        check("the heading left ink", ink(rows, 0.02, 0.1) > 0.002, ink(rows, 0.02, 0.1))
        check("the window left ink", ink(rows, 0.12, 0.3) > 0.01, ink(rows, 0.12, 0.3))
        check("the rest of the page is blank", ink(rows, 0.4, 0.95) == 0, ink(rows, 0.4, 0.95))
        shutil.copy(Path(wine.env["VELMO_WINE_TMP"]) / "own.pdf", out / "qpdfwriter.pdf")
        text = subprocess.run(["pdftotext", str(out / "qpdfwriter.pdf"), "-"], capture_output=True,
                              text=True).stdout
        check("QPdfWriter's page keeps its Japanese text", "ヴェルモ 印刷の確認" in text, text[:80])


def no_printer(out):
    with WineSession(cups=True) as wine:
        values, status = probe(wine, PROBE, "no-printer", "--print", "--quit-after", "500", out=out)
        check("with no queue there is no default printer", values.get("default printer") == "(none)", values)
        check("and nothing is printed", values.get("printed") == "no" and status == 1, values)


def installer(setup, stage_zip, out):
    with WineSession() as wine:
        files_before = snapshot_files(wine)
        keys_before = registry_keys(wine, "before")
        r = wine.run(["wine", str(setup), "/S"], timeout=300, check=False)
        wine.run([WINESERVER, "-w"], timeout=120, check=False)
        check("the silent install succeeds", r.returncode == 0, r.returncode)

        base = user_dir(wine)
        target = base / "AppData/Local/Programs/Velmo"
        with zipfile.ZipFile(stage_zip) as z:
            shipped = {n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/")}
        installed = {str(p.relative_to(target)) for p in target.rglob("*") if p.is_file()} if target.exists() else set()
        check("it installs the zip's files and an uninstaller", installed == shipped | {"uninstall.exe"},
              sorted(installed ^ (shipped | {"uninstall.exe"})))
        install_dir = unix_to_windows(wine, target)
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

        started, status = probe(wine, unix_to_windows(wine, target / "velmo.exe"), "installed",
                                "--quit-after", "500", out=out)
        drawn = labels(started)
        check("the installed program starts and finds its faces",
              status == 0 and drawn and all(m == 0 for _, m in drawn.values()), started)

        uninstaller = unix_to_windows(wine, target / "uninstall.exe")
        r = wine.run(["wine", uninstaller, "/S"], timeout=300, check=False)
        # The uninstaller runs on from a copy of itself in %TEMP%.
        wine.run([WINESERVER, "-w"], timeout=120, check=False)
        check("the silent uninstall succeeds", r.returncode == 0, r.returncode)
        left = snapshot_files(wine) - files_before
        # All that may stay until the next restart: the uninstaller's running
        # copy of itself and its folder, queued for deletion then.
        temp_copy = {f for f in left if re.fullmatch(r"Temp/~nsu\d+\.tmp(/Un\.exe)?", f)}
        check("until a restart, only the uninstaller's own copy in %TEMP% is left", left == temp_copy, sorted(left))
        pending = (Path(wine.env["WINEPREFIX"]) / "system.reg").read_text(errors="replace")
        check("and it is queued for deletion at restart",
              all(f.replace("/", "\\\\") in pending for f in temp_copy), sorted(temp_copy))
        wine.run(["wine", "wineboot", "--restart"], capture_output=True, timeout=120)
        wine.run([WINESERVER, "-w"], timeout=120, check=False)
        left = snapshot_files(wine) - files_before
        check("after a restart no file or shortcut is left", not left, sorted(left))
        keys_left = registry_keys(wine, "after") - keys_before
        check("no registry key is left", not keys_left, sorted(keys_left))


def main(argv):
    global PROBE
    setup, stage_zip, out = Path(argv[0]).resolve(), Path(argv[1]).resolve(), Path(argv[2]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    # The printing checks run the probe from the unpacked zip, fonts beside it.
    unpacked = out / "unpacked"
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(stage_zip) as z:
        z.extractall(unpacked)
    PROBE = next(unpacked.glob("*/velmo.exe"))
    parts = [("resources", lambda: resources(PROBE)), ("fonts and the zip", lambda: fonts_and_zip(stage_zip, out)), ("printing", lambda: printing(out)),
             ("no printer", lambda: no_printer(out)), ("installer", lambda: installer(setup, stage_zip, out))]
    for name, part in parts:
        print(f"== {name} ==", flush=True)
        try:
            part()
        except Exception as e:  # one part's fault is reported, the others still run
            check(f"{name}: ran to its end", False, repr(e))
    shutil.rmtree(unpacked, ignore_errors=True)
    failed = results.count(False)
    print(f"{results.count(True)} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
