"""The fortune cookies that the key recovery learns from, and how they split.

German: every file of the Debian package fortunes-de (GPL-2+) but asciiart;
English: every file of the Debian packages fortunes-min and fortunes (BSD-4
and public domain, see their copyright files) but ascii-art. Each cookie is
its lines as this program sees text: Windows-1252 bytes, a-z folded to A-Z,
overstruck characters (X backspace Y) reduced to the last one.

The split is fixed: the cookies of each file are numbered from 0 in the
order of the file, and every fifth one (number % 5 == 4) is the calibration
part, which the statistics are never made from; the rest is the statistics
part. The tests and the calibration read the same rule (tests/support).
"""
import os
import re
import subprocess
import sys

PACKAGES = {"de": ["fortunes-de"], "en": ["fortunes-min", "fortunes"]}
FOLDERS = {"de": "/usr/share/games/fortunes/de", "en": "/usr/share/games/fortunes"}
SKIPPED = {"asciiart", "ascii-art"}  # pictures, not text
CALIBRATION_EVERY = 5
NAMES = {"de": "German", "en": "English"}


def package_versions(language):
    versions = []
    try:
        with open("/var/lib/dpkg/status", encoding="utf-8") as status:
            entries = status.read().split("\n\n")
    except OSError:
        entries = []
    for package in PACKAGES[language]:
        version = "unknown"
        for entry in entries:
            if f"Package: {package}\n" in entry + "\n":
                for line in entry.splitlines():
                    if line.startswith("Version: "):
                        version = line[len("Version: "):]
        versions.append(f"{package} {version}")
    return ", ".join(versions)


def apt_install(packages):
    """Installs Debian packages with apt-get, through sudo unless root."""
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends"] + packages, check=True, env=env)


def install(language):
    if not (os.path.isdir(FOLDERS[language]) and files(language)):
        apt_install(PACKAGES[language])


def files(language):
    folder = FOLDERS[language]
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                  if "." not in n and n not in SKIPPED
                  and os.path.isfile(os.path.join(folder, n))
                  and not os.path.islink(os.path.join(folder, n)))


OVERSTRUCK = re.compile(r".\x08")


def cookies(language):
    """Yields (is_calibration, lines) for every cookie, its lines as bytes.

    A cookie is the lines between two lines "%"; one without a character
    other than space is none and takes no number."""
    paths = files(language)
    if not paths:
        sys.exit(f"no fortunes in {FOLDERS[language]}: apt-get install {' '.join(PACKAGES[language])}")
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        number = 0
        lines = []
        for line in text.split("\n") + ["%"]:
            if line != "%":
                lines.append(fold(OVERSTRUCK.sub("", line).encode("cp1252", errors="replace")))
                continue
            if any(l.strip() for l in lines):
                yield number % CALIBRATION_EVERY == CALIBRATION_EVERY - 1, lines
                number += 1
            lines = []


def fold(data):
    return bytes(b - 32 if 97 <= b <= 122 else b for b in data)


if __name__ == "__main__":
    # scripts/fortune_corpus.py de|en statistics|calibration: that part as
    # text for the benchmark, one cookie a line (its lines joined by a space).
    wanted_language, part = sys.argv[1], sys.argv[2]
    install(wanted_language)
    out = sys.stdout.buffer
    for calibration, cookie_lines in cookies(wanted_language):
        if calibration == (part == "calibration"):
            out.write(b" ".join(l.strip() for l in cookie_lines if l.strip()) + b"\n")
