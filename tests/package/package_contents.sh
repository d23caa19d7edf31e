#!/usr/bin/env bash
# Builds the Debian package from an up-to-date build folder and checks with
# dpkg-deb what it holds: the stripped program, the desktop entry and icons
# (valid), the metainfo (valid), the man page, the licences, the changelog of
# this version, the README with its picture, lintian's overrides, and Depends
# that name the Qt 6 libraries.
#
#   package_contents.sh <build folder> <version> <with the CLI: 0 or 1>
set -euo pipefail
build=$1 version=$2 with_cli=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/cpack" >/dev/null 2>&1) || fail "cpack failed"
arch=$(dpkg --print-architecture)
deb=$work/cpack/ririvavur_${version}_${arch}.deb
[ -f "$deb" ] || fail "no package ririvavur_${version}_${arch}.deb; made: $(ls "$work/cpack")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = ririvavur ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
depended_on=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for package in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6; do
  grep -qxF "$package" <<<"$depended_on" || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
expected=(
  ./usr/bin/ririvavur
  ./usr/share/applications/ririvavur.desktop
  ./usr/share/icons/hicolor/32x32/apps/ririvavur.png
  ./usr/share/icons/hicolor/scalable/apps/ririvavur.svg
  ./usr/share/metainfo/io.github.ririvavur.ririvavur.metainfo.xml
  ./usr/share/man/man1/ririvavur.1.gz
  ./usr/share/doc/ririvavur/copyright
  ./usr/share/doc/ririvavur/changelog.gz
  ./usr/share/doc/ririvavur/copyright.LiberationSans
  ./usr/share/doc/ririvavur/copyright.qt6-translations
  ./usr/share/doc/ririvavur/README.md
  ./usr/share/doc/ririvavur/docs/screenshot.png
  ./usr/share/lintian/overrides/ririvavur
)
[ "$with_cli" = 1 ] && expected+=(./usr/bin/ririvavur-cli ./usr/share/man/man1/ririvavur-cli.1.gz)
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -v '^\./usr/' <<<"$contents" | grep -vxF './' >/dev/null; then
  fail "the package installs outside /usr: $(grep -v '^\./usr/' <<<"$contents" | grep -vxF './')"
fi

dpkg-deb --extract "$deb" "$work/root"
root=$work/root
for program in "$root"/usr/bin/*; do
  if readelf --sections "$program" | grep -Eq '\.(symtab|debug_info)'; then
    fail "$(basename "$program") is not stripped"
  fi
done
out=$(desktop-file-validate "$root/usr/share/applications/ririvavur.desktop" 2>&1) ||
  fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.ririvavur.ririvavur.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml)"
grep -q '<project_license>MIT</project_license>' "$root"/usr/share/metainfo/*.xml || fail "the metainfo names no MIT licence"
grep -q '^License: MIT' "$root/usr/share/doc/ririvavur/copyright" || fail "copyright names no MIT licence"
# Every picture the installed README shows is installed beside it.
while read -r picture; do
  [ -f "$root/usr/share/doc/ririvavur/$picture" ] || fail "the README shows $picture, which is not installed"
done < <(grep -o '!\[[^]]*\]([^)]*)' "$root/usr/share/doc/ririvavur/README.md" | sed 's/.*(\(.*\))/\1/')
changes=$(zcat "$root/usr/share/doc/ririvavur/changelog.gz")
[ "$(head -n 1 <<<"$changes" | sed -n 's/^ririvavur (\([^)]*\)).*/\1/p')" = "$version" ] ||
  fail "the changelog's latest entry is not version $version: $(head -n 1 <<<"$changes")"
for program in "$root"/usr/bin/*; do
  readelf --sections "$program" | grep '\.comment' >/dev/null && fail "$(basename "$program") keeps its .comment section"
done
man_page=$(zcat "$root/usr/share/man/man1/ririvavur.1.gz")
grep -q '^\.TH RIRIVAVUR 1 ' <<<"$man_page" || fail "the man page is not section 1"
grep -q '^\.SH BESCHREIBUNG' <<<"$man_page" || fail "the man page is not German"
if [ "$with_cli" = 1 ]; then
  # The two pages read as one manual: the same footer, and every section the
  # window's page has carries the same name in the command line's.
  cli_page=$(zcat "$root/usr/share/man/man1/ririvavur-cli.1.gz")
  footer() { sed -n 's/^\.TH [^ ]* 1 //p' <<<"$1"; }
  [ "$(footer "$man_page")" = "$(footer "$cli_page")" ] ||
    fail "the man pages' footers differ: $(footer "$man_page") / $(footer "$cli_page")"
  while read -r section; do
    grep -qxF "$section" <<<"$cli_page" || fail "ririvavur-cli.1 lacks the section '$section' of ririvavur.1"
  done < <(grep '^\.SH ' <<<"$man_page")
fi
echo "PASS: $(basename "$deb") holds the stripped program, desktop entry, icons, metainfo, man page and licences; Depends: $depends"
