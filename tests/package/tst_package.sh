#!/usr/bin/env bash
# tst_package SOURCE_DIR BUILD_DIR VERSION: builds the Debian package with scripts/package.sh, checks what it
# holds and what the validators say of it, then extracts it into a temporary root and runs the extracted
# program headless on the extracted classifiers.
set -uo pipefail
src=$1
build=$2
version=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

deb=$("$src/scripts/package.sh" "$build") || { echo "FAIL: scripts/package.sh failed"; exit 1; }
expected_deb="$build/vorn_${version}_$(dpkg --print-architecture).deb"
[ "$deb" = "$expected_deb" ] || fail "package.sh made $deb, not $expected_deb"
[ -f "$expected_deb" ] || { echo "FAIL: no $expected_deb"; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# Every file the package must hold, and nothing else.
cat >"$tmp/expected" <<'LIST'
./etc/vorn/registry.ini
./usr/bin/vorn
./usr/bin/vorn-import
./usr/share/applications/org.example.vorn.desktop
./usr/share/doc/vorn/SOURCES-tnved.md.gz
./usr/share/doc/vorn/SOURCES.md.gz
./usr/share/doc/vorn/changelog.gz
./usr/share/doc/vorn/copyright
./usr/share/icons/hicolor/scalable/apps/org.example.vorn.svg
./usr/share/man/man1/vorn-import.1.gz
./usr/share/man/man1/vorn.1.gz
./usr/share/metainfo/org.example.vorn.metainfo.xml
./usr/share/mime/packages/vorn.xml
./usr/share/vorn/help/index.html
./usr/share/vorn/okpd.sqlite
./usr/share/vorn/okved.sqlite
./usr/share/vorn/tnved.sqlite
LIST
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c failed"
# Regular files only (mode starts with "-"), owned by root.
awk '$1 ~ /^-/ {print $6}' "$tmp/contents" | sort >"$tmp/files"
if ! diff -u "$tmp/expected" "$tmp/files"; then
  fail "the package's files differ from the expected list (- missing, + unexpected)"
fi
awk '$2 != "root/root" {print}' "$tmp/contents" | grep . && fail "files not owned by root/root"
awk '$6 == "./usr/bin/vorn" || $6 == "./usr/bin/vorn-import" {print $1}' "$tmp/contents" | grep -qv '^-rwxr-xr-x$' &&
  fail "a program is not mode 755"

# Control fields: the conffile, and dependencies found by dpkg-shlibdeps (the libraries nobody listed by hand).
dpkg-deb --info "$deb" conffiles >"$tmp/conffiles" 2>&1 || fail "no conffiles in the package"
grep -qx '/etc/vorn/registry.ini' "$tmp/conffiles" || fail "/etc/vorn/registry.ini is not a conffile"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libqt6widgets6 libqt6sql6 libsqlite3-0 libmdb3 libqt6sql6-sqlite; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib"
done

dpkg-deb -x "$deb" "$tmp/root" || { echo "FAIL: dpkg-deb -x failed"; exit 1; }
root="$tmp/root"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/org.example.vorn.desktop" || fail "desktop-file-validate"
grep -qx 'Name\[ru\]=Справочник классификаторов' "$root/usr/share/applications/org.example.vorn.desktop" ||
  fail "the menu entry has no Russian name"
grep -qx 'Categories=Office;' "$root/usr/share/applications/org.example.vorn.desktop" || fail "Categories"
grep -qx 'Exec=vorn %f' "$root/usr/share/applications/org.example.vorn.desktop" || fail "Exec does not pass the file"
grep -qx 'MimeType=application/x-vorn-list;' "$root/usr/share/applications/org.example.vorn.desktop" ||
  fail "the menu entry does not take list files"

echo "== list files by content"
# The package's MIME type in a database of its own beside the system's; GIO reads the files' content.
mkdir -p "$tmp/xdg/mime/packages"
cp "$root/usr/share/mime/packages/vorn.xml" "$tmp/xdg/mime/packages/"
update-mime-database "$tmp/xdg/mime" || fail "update-mime-database refused the MIME type"
mimetype() {
  XDG_DATA_HOME="$tmp/xdg" XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
crlf() { printf '%s\r\n' "$@"; }
mkdir -p "$tmp/lists"
# As the program writes a list: Windows-1251, CRLF; one edited by hand with a comment line before the
# section; one in UTF-8 with a byte order mark. None needs the extension; a name with another known
# extension (.txt) goes by that extension, as shared-mime-info wants.
crlf '[List]' 'Base=OKVED' 'Date=13.12.2026' "Comment=$(printf 'Отбор' | iconv -f UTF-8 -t CP1251)" \
  "Unselect=('01.11')" 'Select=()' >"$tmp/lists/saved.lst"
cp "$tmp/lists/saved.lst" "$tmp/lists/saved-without-extension"
{ crlf '; мой список' '[Other]' 'Key=1'; cat "$tmp/lists/saved.lst"; } >"$tmp/lists/edited-list"
{ printf '\xef\xbb\xbf'; crlf '[List]' 'Base=OKPD' 'Comment=Список' "Unselect=('01')" 'Select=()'; } >"$tmp/lists/utf8.dat"
crlf '[List]' 'Date=13.12.2026' >"$tmp/lists/no-base"
crlf 'Base=OKVED' >"$tmp/lists/no-section"
for f in saved.lst saved-without-extension edited-list utf8.dat; do
  type=$(mimetype "$tmp/lists/$f")
  echo "$f: $type"
  [ "$type" = application/x-vorn-list ] || fail "$f is $type, not a list file"
done
for f in no-base no-section; do
  type=$(mimetype "$tmp/lists/$f")
  echo "$f: $type"
  [ "$type" != application/x-vorn-list ] || fail "$f is taken for a list file"
done

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.vorn.metainfo.xml" ||
  fail "appstreamcli validate"
echo "== lintian"
# lintian exits non-zero on an error; its lines say why.
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1
lintian_status=$?
cat "$tmp/lintian"
[ $lintian_status -eq 0 ] || fail "lintian exited with $lintian_status"
grep -q '^E: ' "$tmp/lintian" && fail "lintian reports errors"

# The extracted program, without a display.
vorn="$root/usr/bin/vorn"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export VORN_CONFIG_DIR="$tmp/config"
mkdir -p "$HOME" "$VORN_CONFIG_DIR"
unset DISPLAY WAYLAND_DISPLAY
out=$(QT_QPA_PLATFORM=offscreen "$vorn" --version) || fail "vorn --version exited with $?"
echo "$out"
[ "$out" = "vorn (Справочник классификаторов) $version" ] || fail "vorn --version printed: $out"
# Not even the headless platform: --help and --version need no application object with windows.
out=$(QT_QPA_PLATFORM=none "$vorn" --help) || fail "vorn --help exited with $?"
grep -q '^Использование: vorn' <<<"$out" || fail "vorn --help printed: $out"

# The system settings file of the package, its folders moved into the extracted root.
sed "s|/usr/share/vorn/|$root/usr/share/vorn/|" "$root/etc/vorn/registry.ini" >"$tmp/registry.ini"
grep -q "$root/usr/share/vorn/help/index.html" "$tmp/registry.ini" || fail "the settings do not name the help"
grep -Eq '^(Path|Upgrade)=/(home|root)' "$root/etc/vorn/registry.ini" && fail "the system settings name a home folder"
grep -qx 'LevelNames=Раздел;Класс;Подкласс;Группа;Подгруппа;Вид;Категория;Подкатегория;Подкатегория (детально)' \
  "$root/etc/vorn/registry.ini" || fail "the system settings do not name the levels of OKPD"
grep -qx 'Caption=ТН ВЭД ЕАЭС' "$root/etc/vorn/registry.ini" || fail "the system settings do not give the caption of TNVD"
export VORN_SETTINGS="$tmp/registry.ini"
check() { # KEY CODES LEVELS [UNITS]
  local out status
  out=$(QT_QPA_PLATFORM=offscreen "$vorn" --check-classifier "$1" 2>&1)
  status=$?
  echo "$out"
  [ $status -eq 0 ] || fail "vorn --check-classifier $1 exited with $status"
  grep -q "открыт: $root/usr/share/vorn/" <<<"$out" || fail "$1 was not opened from the extracted root"
  grep -qx "Кодов: $2" <<<"$out" || fail "$1: not $2 codes"
  grep -qx "Уровней: $3" <<<"$out" || fail "$1: not $3 levels"
  if [ $# -ge 4 ]; then
    grep -qx "Доп. ед. изм.: $4" <<<"$out" || fail "$1: not $4 units"
  fi
}
check OKVED 2899 6
check OKPD 19248 9
check TNVD 18298 7 5291
# A known classifier the package does not register is told as such.
out=$(QT_QPA_PLATFORM=offscreen "$vorn" --check-classifier OKP 2>&1)
status=$?
echo "$out"
[ $status -eq 1 ] || fail "an unregistered classifier gave status $status"
grep -q 'не подключён' <<<"$out" || fail "an unregistered classifier was not told"

# A registered database without the classifier's table, and an unknown key.
printf '[SOFTWARE\\VORN\\REVO_VI\\TNVD]\nPath=%s\n' "$root/usr/share/vorn/okved.sqlite" >"$tmp/wrong.ini"
out=$(VORN_SETTINGS="$tmp/wrong.ini" QT_QPA_PLATFORM=offscreen "$vorn" --check-classifier TNVD 2>&1)
status=$?
echo "$out"
[ $status -eq 1 ] || fail "a database without the table gave status $status"
grep -q 'не открывается: Нет таблицы TNVD' <<<"$out" || fail "a database without the table was not told"
QT_QPA_PLATFORM=offscreen "$vorn" --check-classifier NOSUCH >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "an unknown key gave status $status"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
