#!/bin/bash
# The compiler launcher (cmake/ArlBuild.cmake):
#   lanceur_compilateur.sh SOURCE_DIR BUILD_DIR ccache COMPILER ARGS...
# ccache serves builds that use a precompiled header only when told to (the
# sloppiness below, which the manual asks for). A .gch differs from one build
# to the next and in every checkout, so before building one this writes beside
# it <header>.gch.sum, the hash of the header's preprocessed text and macros
# (the checkout's and the build folder's paths replaced), which ccache hashes
# in its place (pch_external_checksum): a clone beside this one, or a fresh
# build folder, then finds what the cache holds. The .gch's own compile
# hashes that file too (CCACHE_EXTRAFILES): under pch_defines ccache would
# otherwise serve a .gch made before a change to the header's macros alone.
source=$1
build=$2
ccache=$3
shift 3
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_PCH_EXTSUM="${CCACHE_PCH_EXTSUM:-1}"
sortie=
entree=
precedent=
for a in "$@"; do
  [ "$precedent" = -o ] && sortie=$a
  [ "$precedent" = -c ] && entree=$a
  precedent=$a
done
# sans_prefixe IN OUT: IN with the checkout's prefix cut from its includes,
# written to OUT when that text changed. A unity batch or a precompiled
# header's list names its files by absolute path, so its text differs in every
# checkout and ccache's direct mode never finds it; the same text without the
# prefix (the files still found through the checkout's -I) is the same
# everywhere.
sans_prefixe() {
  local texte
  texte=$(while IFS= read -r ligne; do
            case "$ligne" in
              "#include \"$source/"*) printf '%s\n' "#include \"${ligne#"#include \"$source/"}" ;;
              *) printf '%s\n' "$ligne" ;;
            esac
          done < "$1") || return
  if [ ! -f "$2" ] || [ "$(cat "$2")" != "$texte" ]; then
    printf '%s\n' "$texte" > "$2.tmp" && mv "$2.tmp" "$2"
  fi
}
case " $* " in
  *" -I$source "*)
    remplace=
    case "$entree" in
      */Unity/unity_*_cxx.cxx) remplace=$entree; relatif=${entree%.cxx}.rel.cxx ;;
    esac
    case "$sortie" in
      *.gch)
        precedent=
        for a in "$@"; do
          case "$precedent|$a" in
            "-include|$build/"*/cmake_pch.hxx) remplace=$a; relatif=${a%.hxx}.rel.hxx ;;
          esac
          precedent=$a
        done
        ;;
    esac
    if [ -n "$remplace" ]; then
      sans_prefixe "$remplace" "$relatif" || exit
      args=()
      for a in "$@"; do
        if [ "$a" = "$remplace" ]; then args+=("$relatif"); else args+=("$a"); fi
      done
      set -- "${args[@]}"
    fi
    ;;
esac
case "$sortie" in
  *.gch) ;;
  *) exec "$ccache" "$@" ;;
esac
# The same command, preprocessing only, macros kept, without line markers
# (they name the checkout) nor the output and dependency files.
args=()
saut=0
for a in "$@"; do
  if [ $saut = 1 ]; then saut=0; continue; fi
  case "$a" in
    -o|-MT|-MF|-MQ) saut=1 ;;
    -MD|-MMD|-c) ;;
    *) args+=("$a") ;;
  esac
done
set -o pipefail
somme=$("${args[@]}" -E -P -dD | sed -e "s|$build|@BUILD@|g" -e "s|$source|@SOURCE@|g" | sha256sum) || exit
printf '%s\n' "${somme%% *}" > "$sortie.sum.tmp" && mv "$sortie.sum.tmp" "$sortie.sum" || exit
export CCACHE_EXTRAFILES="$sortie.sum${CCACHE_EXTRAFILES:+:$CCACHE_EXTRAFILES}"
exec "$ccache" "$@"
