"""Debian's documentation as technical prose for the key recovery, and its split.

German: debian-reference-de, debian-faq-de, developers-reference-de,
maint-guide-de, and the German pages of debian-handbook and
installation-guide-amd64; English: debian-reference-en, debian-faq,
developers-reference, maint-guide, and the English pages of debian-handbook
and installation-guide-amd64 (licences in their copyright files: GPL-2+ for
the reference, the developers' reference, the maintainers' guide and the
handbook, GPL-2 for the installation guide, the FAQ's own permission notice
for the FAQ). Only their HTML pages are read, never a manual page.

A page becomes paragraphs: the text of each p, li and dd element and of each
element of class "para", markup dropped, whitespace collapsed; scripts, styles, pre blocks, tables, tables of
contents, navigation and footers are left out. A paragraph counts when it has
at least 40 characters and a space, and only the first time it occurs among
a language's pages (pages repeat headers, notices and whole chapters). A
German paragraph that the English pages hold too is left untranslated by the
translation and does not count as German. Each paragraph is one line as this
program sees text: Windows-1252 bytes, a-z folded to A-Z.

The split is fixed: the paragraphs of each page are numbered from 0 in the
order of the page, and every fifth one (number % 5 == 4) is the held-out
part, which the statistics are never made from; the rest is the statistics
part.
"""
import html.parser
import os
import subprocess
import sys

import fortune_corpus

# Per language: the packages, and per package the folder and the ending of
# its pages. Index, search and one-page copies of a whole book are left out.
PAGES = {
    "de": [
        ("debian-reference-de", "/usr/share/debian-reference", ".de.html"),
        ("debian-faq-de", "/usr/share/doc/debian/FAQ/de", ".de.html"),
        ("developers-reference-de", "/usr/share/developers-reference/de", ".html"),
        ("maint-guide-de", "/usr/share/doc/maint-guide-de/html", ".de.html"),
        ("debian-handbook", "/usr/share/doc/debian-handbook/html/de-DE", ".html"),
        ("installation-guide-amd64", "/usr/share/doc/installation-guide-amd64/de", ".html"),
    ],
    "en": [
        ("debian-reference-en", "/usr/share/debian-reference", ".en.html"),
        ("debian-faq", "/usr/share/doc/debian/FAQ", ".en.html"),
        ("developers-reference", "/usr/share/developers-reference", ".html"),
        ("maint-guide", "/usr/share/doc/maint-guide/html", ".en.html"),
        ("debian-handbook", "/usr/share/doc/debian-handbook/html/en-US", ".html"),
        ("installation-guide-amd64", "/usr/share/doc/installation-guide-amd64/en", ".html"),
    ],
}
PACKAGES = {language: [p for p, _, _ in pages] for language, pages in PAGES.items()}
SKIPPED = {"index", "search", "developers-reference"}
HELD_OUT_EVERY = 5
LICENCE = ("GPL-2+ (debian-reference: Osamu Aoki; developers-reference: Christian Schwarz and others;\n"
           "maint-guide: Josip Rodin and others; debian-handbook: Raphael Hertzog and Roland Mas),\n"
           "GPL-2 (installation-guide-amd64: Bruce Perens, Sven Rudolph and others), the FAQ's own permission notice\n"
           "(debian-faq: Software in the Public Interest)")
SHORTEST = 40

PROSE = {"p", "li", "dd"}
# The Debian Administrator's Handbook puts its paragraphs in div elements.
PROSE_CLASSES = {"para"}
LEFT_OUT = {"script", "style", "pre", "table", "nav", "head", "title"}
LEFT_OUT_CLASSES = {"toc", "navheader", "navfooter", "related", "sphinxsidebar", "footer", "headerlink"}
BLOCKS = PROSE | LEFT_OUT | {"div", "section", "ul", "ol", "dl", "dt", "blockquote", "br", "hr",
                             "h1", "h2", "h3", "h4", "h5", "h6", "body", "html"}
VOID = {"br", "hr", "img", "meta", "link", "col", "input", "area", "base", "wbr"}


class Paragraphs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []  # (tag, leaves text out, holds prose)
        self.text = []
        self.paragraphs = []

    def flush(self):
        text = " ".join("".join(self.text).split())
        if text:
            self.paragraphs.append(text)
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag in BLOCKS:
            self.flush()
        if tag in VOID:
            return
        classes = set((dict(attrs).get("class") or "").split())
        self.open.append((tag, tag in LEFT_OUT or bool(classes & LEFT_OUT_CLASSES),
                          tag in PROSE or bool(classes & PROSE_CLASSES)))

    def handle_endtag(self, tag):
        if tag in BLOCKS:
            self.flush()
        for i in range(len(self.open) - 1, -1, -1):
            if self.open[i][0] == tag:
                del self.open[i:]
                break

    def handle_data(self, data):
        if any(left_out for _, left_out, _ in self.open):
            return
        if any(prose for _, _, prose in self.open):
            self.text.append(data)


def package_versions(language):
    versions = []
    for package in PACKAGES[language]:
        result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
        versions.append(f"{package} {result.stdout.strip() or 'unknown'}")
    return ", ".join(versions)


def install(language):
    """Installs the pages of language, and the English ones that German is checked against."""
    for needed in {language, "en"}:
        if not all(pages(folder, ending) for _, folder, ending in PAGES[needed]):
            fortune_corpus.apt_install(PACKAGES[needed])


def pages(folder, ending):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder)
                  if n.endswith(ending) and n[:-len(ending)] not in SKIPPED
                  and os.path.isfile(os.path.join(folder, n))
                  and not os.path.islink(os.path.join(folder, n)))


def page_paragraphs(language):
    """Yields (page, paragraphs of the page as text) for every page."""
    for package, folder, ending in PAGES[language]:
        paths = pages(folder, ending)
        if not paths:
            sys.exit(f"no pages of {package} in {folder}: apt-get install {package}")
        for path in paths:
            parser = Paragraphs()
            with open(path, encoding="utf-8", errors="replace") as f:
                parser.feed(f.read())
            parser.close()
            parser.flush()
            yield path, parser.paragraphs


def paragraphs(language):
    """Yields (is_held_out, line) for every paragraph that counts, the line as bytes."""
    untranslated = set()
    if language != "en":
        for _, texts in page_paragraphs("en"):
            untranslated.update(texts)
    seen = set()
    for _, texts in page_paragraphs(language):
        number = 0
        for text in texts:
            if len(text) < SHORTEST or " " not in text or text in seen or text in untranslated:
                continue
            seen.add(text)
            yield number % HELD_OUT_EVERY == HELD_OUT_EVERY - 1, fortune_corpus.fold(
                text.encode("cp1252", errors="replace"))
            number += 1


if __name__ == "__main__":
    # scripts/doc_corpus.py de|en statistics|held-out: that part as text for
    # the benchmark, one paragraph a line.
    wanted_language, part = sys.argv[1], sys.argv[2]
    install(wanted_language)
    out = sys.stdout.buffer
    for held_out, line in paragraphs(wanted_language):
        if held_out == (part == "held-out"):
            out.write(line + b"\n")
