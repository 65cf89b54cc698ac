#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Zelvar
# needs. Does nothing when all of them are present.
#
#   scripts/install-deps.sh [--fuzz]
#
# --fuzz adds clang 16 and its runtime libraries (libclang_rt.fuzzer and the
# sanitizers) for the libFuzzer targets in fuzz/; the packaged clang 14 cannot
# compile the tree. CI does not build them and never passes it.
set -euo pipefail

fuzz=false
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=true ;;
    *) echo "install-deps: unknown option $arg (known: --fuzz)" >&2; exit 2 ;;
  esac
done

packages=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev
  libbenchmark-dev
  libicu-dev
  fontconfig libfontconfig-dev libxml2-dev libfreetype-dev libtiff-dev libpng-dev libwebp-dev zlib1g-dev libgif-dev
  libjpeg62-turbo-dev libcairo2-dev libpixman-1-dev libcurl4-openssl-dev libssl-dev liblcms2-dev
  libavif-dev libaom-dev
  libdatrie1 libthai0 libthai-data libdatrie-dev
  libhunspell-dev hunspell-de-de hunspell-en-us
  hyphen-en-us hyphen-en-gb hyphen-de hyphen-fr hyphen-es hyphen-it hyphen-nl
  python3-pyphen wamerican wngerman
  w3c-sgml-lib
  qpdf poppler-utils mupdf-tools libimage-exiftool-perl libpaper-utils
  python3-soupsieve python3-bs4 python3-html5lib python3-lxml
  libbrotli-dev
  python3-fonttools python3-brotli woff2 woff-tools unicode-data opentype-sanitizer
  fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-noto-cjk fonts-wqy-zenhei
  fonts-arphic-uming fonts-noto-color-emoji fonts-freefont-otf fonts-font-awesome fonts-tlwg-garuda-otf
  python3-pil golang-1.19-src libavif-bin icc-profiles-free colord-data liblcms2-utils
  python3-tinycss2 libjs-bootstrap4 node-normalize.css libjs-jquery-ui
  libharfbuzz-bin fonts-hosny-amiri fonts-lohit-deva fonts-khmeros fonts-tlwg-garuda-otf fonts-lao
)
if $fuzz; then
  packages+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
