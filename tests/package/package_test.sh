#!/usr/bin/env bash
# The program as a distribution takes it. The desktop entry, the AppStream metainfo and the
# MIME type pass their validators and a saved project is of our type, opened by our entry; the
# shell completion completes commands, options and file names with spaces; a /usr/local
# install puts the zsh completion and the udev rule where zsh and udev read them. Then the
# Debian package that scripts/package makes, twice, from two build folders: the same bytes
# both times, lintian without an error or a warning, hardened programs, man pages that
# mandoc finds clean and that name every option the programs' --help lists, no builder's path
# anywhere. It installs with dpkg (as root) and runs from /usr/bin; without root it is
# unpacked and run from there.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
vorisp=$build/src/vorisp
work=$(mktemp -d /tmp/vor_package_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is not installed (scripts/setup installs it)"; }
linux=$src/packaging/linux
id=org.vorisp.VorIsp

# --- desktop entry, metainfo, MIME type ---
need desktop-file-validate
need appstreamcli
need xdg-mime
need update-mime-database
need update-desktop-database
desktop-file-validate "$linux/$id.desktop" || fail "desktop file"
appstreamcli validate --no-net "$linux/$id.metainfo.xml" || fail "metainfo"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$linux/$id.metainfo.xml" \
  || fail "the metainfo has no project_license"
# Opening a file from the file manager only opens it: no download starts by itself.
grep -qx "Exec=vorisp-gui --open %f" "$linux/$id.desktop" || fail "Exec does not use --open"
grep -qx "MimeType=application/x-vorisp-project;" "$linux/$id.desktop" || fail "no MimeType"
# The window's WM_CLASS is the application name Qt is given.
app_name=$(sed -n 's/.*kApplication = "\(.*\)";/\1/p' "$src/src/gui/SettingsKeys.h")
grep -qx "StartupWMClass=$app_name" "$linux/$id.desktop" || fail "StartupWMClass is not $app_name"

data=$work/data
mkdir -p "$data/mime/packages" "$data/applications" "$work/config"
cp "$linux/$id.mime.xml" "$data/mime/packages/$id.xml"
XDG_DATA_HOME=$data update-mime-database "$data/mime" 2>&1 | { ! grep .; } \
  || fail "update-mime-database"
cp "$linux/$id.desktop" "$data/applications/"
update-desktop-database "$data/applications"
# xdg-mime as on a desktop it does not know (the generic way, through the MIME database).
xdg_env() { env -i PATH="$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" "$@"; }
xdg() { xdg_env XDG_DATA_HOME="$data" xdg-mime "$@" 2>/dev/null; }
model=$("$vorisp" models | awk 'NR == 2 { print $1 }')
"$vorisp" project save "$work/my board.vor" -m "$model" "$src/tests/data/image/blink.ihx" \
  >/dev/null || fail "project save"
printf 'VER: 1.2\r\nMCU_Type: %s\r\n' "$model" >"$work/legacy.vor"
head -c 4096 /dev/zero >"$work/other.vor"  # *.vor also names another program's templates
[ "$(xdg query filetype "$work/my board.vor")" = application/x-vorisp-project ] \
  || fail "a saved project is not application/x-vorisp-project"
[ "$(xdg query filetype "$work/legacy.vor")" = application/x-vorisp-project ] \
  || fail "a legacy project is not application/x-vorisp-project"
[ "$(xdg query filetype "$work/other.vor")" != application/x-vorisp-project ] \
  || fail "any file named .vor is taken for a project"
[ "$(xdg query default application/x-vorisp-project)" = "$id.desktop" ] \
  || fail "projects do not open with $id.desktop"
grep -qx "application/x-vorisp-project:$id" "$data/mime/icons" || fail "projects lack our icon"

# --- completion: every command vorisp's help lists, the options of a command, --lang values ---
# The subcommands "PROGRAM WORDS... --help" lists.
subcommands() {
  "$@" --help | awk '/^Subcommands:/ { s = 1; next } s && /^  [a-z]/ { print $1 }'
}
commands=$(subcommands "$vorisp")
[ -n "$commands" ] || fail "no commands in vorisp --help"
for must in ports download doctor; do grep -qx "$must" <<<"$commands" || fail "no $must"; done

# LIB: a library sourced first (bash-completion's, as an interactive shell has it).
bash_complete() {
  (cd "$work" && PATH="$build/src:$PATH" bash -c 'lib=$1; shift; [ -z "$lib" ] || source "$lib"
    source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _vorisp
    printf "%s\n" "${COMPREPLY[@]}"' _ "${LIB:-}" "$src/packaging/completion/vorisp.bash" "$@")
}
[ "$(bash_complete vorisp "" | sort)" = "$(sort <<<"$commands")" ] || fail "bash: commands"
[ "$(bash_complete vorisp --lang zh dow)" = "download" ] || fail "bash: a command after --lang"
bash_complete vorisp download --max | grep -qx -- "--max-baud" || fail "bash: download options"
bash_complete vorisp check - | grep -qx -- "--port" || fail "bash: check options"
[ "$(bash_complete vorisp --lang "" | tr '\n' ' ')" = "en zh " ] || fail "bash: --lang values"
bash_complete vorisp --j | grep -qx -- "--json" || fail "bash: global options"
# File names with spaces are one name each, as typed or quoted.
[ "$(bash_complete vorisp image "my")" = "my board.vor" ] || fail "bash: a name with a space"
[ "$(bash_complete vorisp image 'my\ b')" = "my board.vor" ] || fail "bash: an escaped space"
[ "$(bash_complete vorisp image "'my b")" = "my board.vor" ] || fail "bash: a quoted name"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  [ "$(LIB=/usr/share/bash-completion/bash_completion bash_complete vorisp image "my")" \
    = "my board.vor" ] || fail "bash (with bash-completion): a name with a space"
fi

need zsh
# compadd and _files stand in for the completion system: they print what they are given.
zsh_complete() {
  PATH="$build/src:$PATH" zsh -f -c 'compadd() { while [[ $1 == -* ]]; do
      [[ $1 == -- ]] && { shift; break }; shift; done; print -rl -- "$@" }
    _files() { print -r -- "(files)" }
    file=$1; shift; words=("$@"); CURRENT=$#words; PREFIX=$words[CURRENT]; source $file' \
    _ "$src/packaging/completion/_vorisp" "$@"
}
[ "$(zsh_complete vorisp "" | sort)" = "$(sort <<<"$commands")" ] || fail "zsh: commands"
zsh_complete vorisp download --m | grep -qx -- "--max-baud" || fail "zsh: download options"
[ "$(zsh_complete vorisp --lang "" | tr '\n' ' ')" = "en zh " ] || fail "zsh: --lang values"
[ "$(zsh_complete vorisp image x)" = "(files)" ] || fail "zsh: file names"

# --- a /usr/local install: zsh's site-functions and udev's /etc, both on their search paths ---
if grep -qx "CMAKE_INSTALL_PREFIX:PATH=/usr/local" "$build/CMakeCache.txt"; then
  DESTDIR=$work/local cmake --install "$build" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "cmake --install"; }
  zsh -fc 'print -l $fpath' | grep -qx /usr/local/share/zsh/site-functions \
    || fail "zsh does not read /usr/local/share/zsh/site-functions here"
  [ -f "$work/local/usr/local/share/zsh/site-functions/_vorisp" ] \
    || fail "a /usr/local install puts the zsh completion where zsh does not look"
  [ -f "$work/local/etc/udev/rules.d/60-vorisp.rules" ] \
    || fail "a /usr/local install puts the udev rule where udev does not look"
fi

# --- the Debian package, from two build folders ---
need dpkg-deb
need dpkg-buildflags
need lintian
need mandoc
for one in a b; do
  "$src/scripts/package" "$build/package-$one" >"$work/package-$one.log" 2>&1 \
    || { tail -40 "$work/package-$one.log"; fail "scripts/package $build/package-$one"; }
done
deb=$(ls "$build"/package-a/vorisp_*.deb)
other=$(ls "$build"/package-b/vorisp_*.deb)
mkdir "$work/root" "$work/other"
dpkg-deb -x "$deb" "$work/root"
if ! cmp -s "$deb" "$other"; then
  dpkg-deb -x "$other" "$work/other"
  diff -r "$work/root" "$work/other" | head -20 >&2 || true
  fail "two build folders gave different packages"
fi

lint_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lint_status=$?
grep -v "running with root privileges" "$work/lintian.log" || true
[ "$lint_status" -eq 0 ] || fail "lintian: an error or a warning"

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/vorisp ./usr/bin/vorisp-sim ./usr/lib/udev/rules.d/60-vorisp.rules \
    ./usr/share/man/man1/vorisp.1.gz ./usr/share/man/man1/vorisp-sim.1.gz \
    ./usr/share/man/man1/vorisp-gui.1.gz ./usr/share/doc/vorisp/copyright \
    ./usr/share/doc/vorisp/changelog.gz ./usr/share/bash-completion/completions/vorisp \
    ./usr/share/zsh/vendor-completions/_vorisp ./usr/bin/vorisp-gui \
    ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/mime/packages/$id.xml ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/48x48/apps/$id.png; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6" <<<"$depends" || fail "no shared-library dependencies: $depends"
# libusb and SQLite are loaded when first needed: no linker dependency names them.
for lib in libusb-1.0-0 libsqlite3-0; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-parsechangelog -l "$src/packaging/debian/changelog" -SVersion)" = "$version" ] \
  || fail "the changelog's last entry is not version $version"

# Hardened with Debian's flags: bound at load time (BIND_NOW), fortified calls.
for exe in "$work"/root/usr/bin/*; do
  dynamic=$(readelf -dW "$exe")
  grep -qE "\(FLAGS(_1)?\).*\bNOW\b" <<<"$dynamic" || fail "$exe is not linked with -z now"
  symbols=$(readelf --dyn-syms -W "$exe")
  grep -q "__[a-z]*_chk@" <<<"$symbols" || fail "$exe has no fortified calls"
done
# The builder's folders leave no trace.
if grep -rlF -e "$build" -e "$src" "$work/root"; then fail "a build path in the package"; fi

# The man pages: clean for mandoc, and every option of every command is in them.
for page in vorisp vorisp-sim vorisp-gui; do
  zcat "$work/root/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
  mandoc -Tlint "$work/$page.1" || fail "mandoc -Tlint $page.1"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?$" "$work/$page.1" || fail "$page.1 has no $section"
  done
done
# The long options of "PROGRAM WORDS... --help", before any list of subcommands.
long_options() {
  "$@" --help | awk '/^Subcommands:/ { exit } /^ +-/ { n = split($1, names, ",");
    for (i = 1; i <= n; i++) if (names[i] ~ /^--/) print names[i] }'
}
# The page's text without roff's escapes for "-" and fonts.
page_text() { sed 's/\\-/-/g; s/\\f[BIRP]//g' "$work/$1.1"; }
# (grep reads a copy: with pipefail, grep -q ending a pipe early would fail it.)
in_page() { grep -qE -- "(^|[^a-z0-9-])$2([^a-z0-9-]|\$)" <<<"$(page_text "$1")"; }
check_options() {  # PAGE PROGRAM WORDS...
  local page=$1 option sub
  shift
  for option in $(long_options "$@"); do
    in_page "$page" "$option" || fail "$page.1 lacks $option of \"${*:2} --help\""
  done
  for sub in $(subcommands "$@"); do
    grep "^\.SS" <<<"$(page_text "$page")" | grep -qw -- "$sub" \
      || fail "$page.1 has no section for ${*:2} $sub"
    check_options "$page" "$@" "$sub"
  done
}
check_options vorisp "$vorisp"
check_options vorisp-sim "$build/src/vorisp-sim"
for option in $("$build/src/vorisp-gui" --help | grep -oE -- "--[a-z][a-z-]*" | sort -u); do
  in_page vorisp-gui "$option" || fail "vorisp-gui.1 lacks $option"
done

if [ "$(id -u)" -eq 0 ] && command -v dpkg >/dev/null; then
  before=$(dpkg-query -W -f='${Status}' vorisp 2>/dev/null || true)
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
  out=$(/usr/bin/vorisp --version)
  [ -f /usr/lib/udev/rules.d/60-vorisp.rules ] || fail "the udev rule is not installed"
  # The system's MIME and desktop databases, as dpkg's triggers left them.
  sys_type=$(xdg_env xdg-mime query filetype "$work/my board.vor" 2>/dev/null || true)
  sys_default=$(xdg_env xdg-mime query default application/x-vorisp-project 2>/dev/null || true)
  # Leave the machine as it was when the package was not installed before.
  if ! grep -q "install ok installed" <<<"$before"; then dpkg -r vorisp >/dev/null; fi
  [ "$sys_type" = application/x-vorisp-project ] || fail "installed: a project is $sys_type"
  [ "$sys_default" = "$id.desktop" ] || fail "installed: projects open with \"$sys_default\""
  echo "installed with dpkg: $out"
else
  echo "not root or no dpkg: running the unpacked package instead"
  out=$("$work/root/usr/bin/vorisp" --version)
fi
[ "$out" = "vorisp $version" ] || fail "vorisp --version said \"$out\", the package is $version"
echo "ok"
