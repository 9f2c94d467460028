#!/usr/bin/env bash
# The installed program: the desktop entry and the AppStream metainfo pass their validators,
# the shell completion completes the commands and main options, and the Debian package CPack
# makes from this build holds what it should, installs with dpkg and runs from /usr/bin.
# Without root or dpkg the package is unpacked with dpkg-deb and run from there instead; with
# neither, that part is skipped (exit 77).
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
vorisp=$build/src/vorisp
work=$(mktemp -d /tmp/vor_package_XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skipped=""

# --- desktop entry and metainfo ---
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$src/packaging/linux/org.vorisp.VorIsp.desktop" || fail "desktop file"
else skipped+=" desktop-file-validate"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$src/packaging/linux/org.vorisp.VorIsp.metainfo.xml" \
    || fail "metainfo"
else skipped+=" appstreamcli"; fi

# --- completion: every command vorisp's help lists, the options of a command, --lang values ---
commands=$("$vorisp" --help | awk '/^Subcommands:/ { s = 1; next } s && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "no commands in vorisp --help"
for must in ports download doctor; do grep -qx "$must" <<<"$commands" || fail "no $must"; done

bash_complete() {
  PATH="$build/src:$PATH" bash -c 'source "$1"; shift; COMP_WORDS=("$@");
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _vorisp; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$src/packaging/completion/vorisp.bash" "$@"
}
[ "$(bash_complete vorisp "" | sort)" = "$(sort <<<"$commands")" ] || fail "bash: commands"
[ "$(bash_complete vorisp --lang zh dow)" = "download" ] || fail "bash: a command after --lang"
bash_complete vorisp download --max | grep -qx -- "--max-baud" || fail "bash: download options"
bash_complete vorisp check - | grep -qx -- "--port" || fail "bash: check options"
[ "$(bash_complete vorisp --lang "" | tr '\n' ' ')" = "en zh " ] || fail "bash: --lang values"
bash_complete vorisp --j | grep -qx -- "--json" || fail "bash: global options"

if command -v zsh >/dev/null; then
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
else skipped+=" zsh"; fi

# --- the Debian package ---
if ! command -v dpkg-deb >/dev/null || ! command -v cpack >/dev/null; then
  echo "SKIP: no dpkg-deb or cpack here${skipped:+ (also skipped:$skipped)}"
  exit 77
fi
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/vorisp_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/vorisp ./usr/bin/vorisp-sim ./usr/lib/udev/rules.d/60-vorisp.rules \
    ./usr/share/man/man1/vorisp.1 ./usr/share/man/man1/vorisp-sim.1 \
    ./usr/share/bash-completion/completions/vorisp ./usr/share/zsh/vendor-completions/_vorisp; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -q "vorisp-gui" "$build/CMakeCache.txt" && [ -x "$build/src/vorisp-gui" ]; then
  for path in ./usr/bin/vorisp-gui ./usr/share/applications/org.vorisp.VorIsp.desktop \
      ./usr/share/metainfo/org.vorisp.VorIsp.metainfo.xml \
      ./usr/share/icons/hicolor/scalable/apps/org.vorisp.VorIsp.svg \
      ./usr/share/icons/hicolor/48x48/apps/org.vorisp.VorIsp.png; do
    grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
  done
fi
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6" <<<"$depends" || fail "no shared-library dependencies: $depends"
# libusb and SQLite are loaded when first needed: no linker dependency names them.
for lib in libusb-1.0-0 libsqlite3-0; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
version=$(dpkg-deb -f "$deb" Version)

if [ "$(id -u)" -eq 0 ] && command -v dpkg >/dev/null; then
  before=$(dpkg-query -W -f='${Status}' vorisp 2>/dev/null || true)
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
  out=$(/usr/bin/vorisp --version)
  [ -f /usr/lib/udev/rules.d/60-vorisp.rules ] || fail "the udev rule is not installed"
  # Leave the machine as it was when the package was not installed before.
  if ! grep -q "install ok installed" <<<"$before"; then dpkg -r vorisp >/dev/null; fi
  echo "installed with dpkg: $out"
else
  echo "not root or no dpkg: running the unpacked package instead"
  dpkg-deb -x "$deb" "$work/root"
  out=$("$work/root/usr/bin/vorisp" --version)
fi
[ "$out" = "vorisp $version" ] || fail "vorisp --version said \"$out\", the package is $version"
echo "ok${skipped:+ (skipped:$skipped)}"
