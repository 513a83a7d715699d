#!/usr/bin/env bash
# Installs, on Debian 12, what building and testing both targets needs, and
# only what is missing: nothing is downloaded when everything is there.
# Runs apt-get through sudo when not started as root. The readers that
# judge what poftool writes are for the tests only: assimp, Blender (with
# the numpy its glTF importer needs), Chromium, Node and the Khronos glTF
# Validator, which comes from npm into build/node (never committed).
#   scripts/setup.sh --without-test-judges
# leaves all of them out (scripts/import.sh does); --without-validator is
# its older name.
set -euo pipefail

with_judges=true
case "${1:-}" in
  "") ;;
  --without-test-judges | --without-validator) with_judges=false ;;
  *) echo "usage: scripts/setup.sh [--without-test-judges]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
validator_version=2.0.0-dev.3.10

packages=(
  cmake make
  g++-multilib libgtest-dev:i386          # the native target: 32-bit Linux code and its tests
  googletest                              # GoogleTest's sources, built with the cross compiler
  gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686   # the win32 target
  wine wine32:i386 xvfb xauth             # running the win32 programs, with a virtual display
  clang libclang-rt-14-dev                # the sanitizer and fuzzing builds
  libcli11-dev                            # poftool's command line (header-only, both targets)
  libtinygltf-dev nlohmann-json3-dev libstb-dev:i386   # glTF, JSON and PNG (header-only, both targets;
                                          # stb as the i386 package, beside the 32-bit libraries)
  libbenchmark-dev:i386                   # the benchmarks of bench/
  locales                                 # the Russian locale of the win32 tests (code page 1251)
  gettext                                 # poftool's message catalogues: xgettext, msgfmt, msgmerge, msgcmp
)
# The tests' judges, installed without the packages they merely recommend
# (Blender's glTF importer needs numpy, which Blender only recommends).
judges=(
  assimp-utils                            # a second reader of the OBJ and glTF files poftool writes
  blender python3-numpy                   # a third reader of the glTF files, headless
  chromium                                # the gallery page in a real browser, headless
)
# Node runs the glTF Validator and drives Chromium. A Node installed from
# elsewhere brings its own npm, which Debian's npm package would conflict
# with: Debian's come only where there is none.
command -v node >/dev/null 2>&1 || judges+=(nodejs)
command -v npm >/dev/null 2>&1 || judges+=(npm)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "setup.sh: '$*' needs root, and there is no sudo" >&2
    exit 1
  fi
}

# A name without an architecture means the machine's own one (or "all"):
# a library installed for both architectures answers once per architecture.
installed() {
  local name="${1%%:*}" arch
  if [[ "$1" == *:* ]]; then arch="${1#*:}"; else arch="$(dpkg --print-architecture)"; fi
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null | grep -qE "^($arch|all) install ok installed\$"
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup.sh: enabling the i386 architecture"
  as_root dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_judges=()
if $with_judges; then
  for p in "${judges[@]}"; do
    installed "$p" || missing_judges+=("$p")
  done
fi

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_judges[@]} -eq 0 ]; then
  echo "setup.sh: every package needed is installed"
else
  # The package lists are fetched only now, when something is to be installed
  # (on a fresh machine they are empty, and i386 packages are not in them).
  echo "setup.sh: installing ${missing[*]} ${missing_judges[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  if [ ${#missing[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  fi
  if [ ${#missing_judges[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing_judges[@]}"
  fi
fi

# The Russian session tests run wine under ru_RU.UTF-8, from which wine
# takes the ANSI code page 1251; Debian's locales package holds the
# locale's sources but generates none of them by itself.
has_russian_locale() {
  locale -a 2>/dev/null | grep -qiE '^ru_RU\.utf-?8$'
}
if has_russian_locale; then
  echo "setup.sh: the locale ru_RU.UTF-8 is there"
else
  echo "setup.sh: generating the locale ru_RU.UTF-8"
  as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
  has_russian_locale || { echo "setup.sh: the locale ru_RU.UTF-8 is still missing" >&2; exit 1; }
fi

$with_judges || exit 0

# The glTF Validator, at one version, for the user who runs the tests.
validator_dir="$root/build/node"
installed_version="$(cd "$validator_dir" 2>/dev/null &&
  node -p "require('./node_modules/gltf-validator/package.json').version" 2>/dev/null || true)"
if [ "$installed_version" = "$validator_version" ]; then
  echo "setup.sh: the glTF Validator $validator_version is installed"
else
  echo "setup.sh: installing the glTF Validator $validator_version into build/node"
  mkdir -p "$validator_dir"
  npm install --prefix "$validator_dir" --no-audit --no-fund --no-save --loglevel=error \
    "gltf-validator@$validator_version"
fi
