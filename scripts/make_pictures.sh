#!/usr/bin/env bash
# Draws the pictures Setup and the uninstaller carry, from shapes and
# gradients only (the one glyph, "?", is set in DejaVu Sans Bold, whose
# licence allows embedding). The results are committed, so a build never needs
# ImageMagick; run this from anywhere to draw them again:
#   scripts/make_pictures.sh
#
#   resources/pictures/win7_question.png, win7_info.png   48 x 48, flat
#   resources/pictures/xp_question.png, xp_info.png       48 x 48, glossy
#   resources/pictures/modern05.bmp       the wizard's left picture, 160 x 313
#   resources/pictures/wizard2image.jpg   the WIZARD2 left picture, 200 x 373
#   resources/pictures/modernsmall25.bmp, modernsmall16.bmp   55 x 55
#   resources/tovak.ico                   the programs' icon, 16, 32, 48 and 256 px
#
# Small pictures are drawn four times larger and scaled down, which gives
# their round edges a clean alpha ramp.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/pictures
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "DejaVu Sans Bold is missing ($font): install fonts-dejavu-core"; exit 1; }

# No dates or tool comments in the files, so that drawing again changes nothing.
png() { convert "$1" -strip -define png:exclude-chunks=date,time,tEXt,zTXt "PNG32:$2"; }
bmp24() { convert "$1" -strip -alpha off -type TrueColor "BMP3:$2"; }

# The two glyphs on a 192 px disc, moved by (dx, dy): drawn shapes for "i",
# the font for "?". Leaves the drawing arguments in the array `glyph`.
glyph_at() {
  local kind=$1 dx=$2 dy=$3
  case "$kind" in
    info) glyph=(-draw "translate $dx,$dy circle 96,54 96,39" -draw "translate $dx,$dy roundrectangle 84,78 108,152 11,11") ;;
    question) glyph=(-font "$font" -pointsize 124 -gravity center -annotate "+$((1 + dx))+$((4 + dy))" "?" -gravity northwest) ;;
  esac
}

# Flat: one calm colour, a hairline of a deeper one, a white glyph.
flat_disc() {
  local kind=$1 fill=$2 line=$3 target=$4
  glyph_at "$kind" 0 0
  convert -size 192x192 xc:none -fill "$fill" -stroke "$line" -strokewidth 4 -draw "circle 96,96 96,6" \
    -stroke none -fill white "${glyph[@]}" -resize 48x48 "$work/flat.png"
  png "$work/flat.png" "$target"
}

# Glossy: a lit sphere (light from the upper left), a darker rim, a sheen
# over the top half and a soft shadow below.
glossy_disc() {
  local kind=$1 light=$2 deep=$3 rim=$4 target=$5
  convert -size 192x192 -define gradient:center=80,64 -define gradient:radii=150,150 \
    "radial-gradient:$light-$deep" \
    \( -size 192x192 xc:black -fill white -draw "circle 96,94 96,8" \) -alpha off -compose CopyOpacity -composite \
    "$work/sphere.png"
  convert -size 192x70 gradient:'rgba(255,255,255,0.7)-rgba(255,255,255,0)' -background none -gravity north \
    -extent 192x192 \( -size 192x192 xc:none -fill white -draw "ellipse 96,40 54,28 0,360" \) \
    -compose DstIn -composite "$work/sheen.png"
  convert -size 192x192 xc:none -fill 'rgba(0,0,0,0.45)' -draw "circle 99,101 99,17" -blur 0x5 "$work/shadow.png"
  local -a shade
  glyph_at "$kind" 2 3
  shade=("${glyph[@]}")
  glyph_at "$kind" 0 0
  convert "$work/shadow.png" "$work/sphere.png" -compose over -composite \
    -fill none -stroke "$rim" -strokewidth 4 -draw "circle 96,94 96,9" \
    "$work/sheen.png" -compose over -composite \
    -stroke none -fill 'rgba(0,0,0,0.35)' "${shade[@]}" -fill white "${glyph[@]}" -resize 48x48 "$work/glossy.png"
  png "$work/glossy.png" "$target"
}

flat_disc question '#2f7fd6' '#1f63b3' "$out/win7_question.png"
flat_disc info '#1e8fb5' '#15708f' "$out/win7_info.png"
glossy_disc question '#9fd0ff' '#1650a8' '#0d3a7e' "$out/xp_question.png"
glossy_disc info '#a6e6f5' '#137c9c' '#0c5670' "$out/xp_info.png"

# The left pictures: a deep blue to teal fall with soft rings rising from the
# lower left. Drawn at twice the size, so that the rings stay smooth however
# the wizard stretches the picture.
left_picture() {
  local width=$1 height=$2 top=$3 bottom=$4 target=$5
  local w=$((width * 2)) h=$((height * 2))
  convert -size "${w}x${h}" "gradient:$top-$bottom" \
    -fill none -stroke 'rgba(255,255,255,0.10)' -strokewidth 26 -draw "circle 40,$((h - 40)) 40,$((h - 300))" \
    -stroke 'rgba(255,255,255,0.08)' -strokewidth 18 -draw "circle 40,$((h - 40)) 40,$((h - 430))" \
    -stroke 'rgba(255,255,255,0.06)' -strokewidth 12 -draw "circle 40,$((h - 40)) 40,$((h - 540))" \
    -stroke none -fill 'rgba(255,255,255,0.12)' -draw "circle 40,$((h - 40)) 40,$((h - 170))" \
    -fill 'rgba(255,255,255,0.07)' -draw "circle $((w - 30)),90 $((w - 30)),10" \
    -fill 'rgba(255,255,255,0.05)' -draw "circle $((w - 70)),190 $((w - 70)),160" \
    -resize "${width}x${height}!" "$work/left.png"
  case "$target" in
    *.jpg) convert "$work/left.png" -strip -alpha off -sampling-factor 1x1 -quality 92 "JPEG:$target" ;;
    *) bmp24 "$work/left.png" "$target" ;;
  esac
}
left_picture 160 313 '#1a4a86' '#2e93bf' "$out/modern05.bmp"
left_picture 200 373 '#1d5d7a' '#48a88f' "$out/wizard2image.jpg"

# The small pictures sit on the wizard's white band: a box, seen from above
# and lit from the left, on white.
small_picture() {
  local top=$1 left=$2 right=$3 target=$4
  convert -size 220x220 xc:white \
    -fill 'rgba(0,0,0,0.10)' -draw "ellipse 112,186 70,14 0,360" -blur 0x4 \
    -fill "$top" -draw "polygon 110,34 180,70 110,106 40,70" \
    -fill "$left" -draw "polygon 40,70 110,106 110,186 40,150" \
    -fill "$right" -draw "polygon 110,106 180,70 180,150 110,186" \
    -stroke 'rgba(255,255,255,0.6)' -strokewidth 3 -draw "line 110,106 110,184" \
    -draw "line 42,71 110,105" -draw "line 110,105 178,71" \
    -resize 55x55 "$work/small.png"
  bmp24 "$work/small.png" "$target"
}
small_picture '#6fb4ee' '#2f7fd6' '#1f5fa8' "$out/modernsmall25.bmp"
small_picture '#7fd3cc' '#2aa197' '#1d7a73' "$out/modernsmall16.bmp"

# The icon: the same box, in white, on a rounded blue tile. 256 px as PNG (the
# icon file keeps it compressed), 48, 32 and 16 px as 32-bit bitmaps.
convert -size 1024x1024 xc:none -fill 'rgba(0,0,0,0.22)' \
  -draw "polygon 512,250 800,398 800,726 512,874 224,726 224,398" -blur 0x14 "$work/iconshadow.png"
convert -size 1024x1024 gradient:'#3b95ea-#1a56a6' \
  \( -size 1024x1024 xc:black -fill white -draw "roundrectangle 32,32 991,991 190,190" \) \
  -alpha off -compose CopyOpacity -composite \
  "$work/iconshadow.png" -compose atop -composite -compose over \
  -fill '#ffffff' -draw "polygon 512,200 790,344 512,488 234,344" \
  -fill '#dbe9f8' -draw "polygon 234,344 512,488 512,824 234,680" \
  -fill '#b3cfee' -draw "polygon 512,488 790,344 790,680 512,824" \
  -resize 256x256 "$work/icon256.png"
for size in 48 32 16; do convert "$work/icon256.png" -resize "${size}x${size}" "$work/icon$size.png"; done
convert "$work/icon256.png" "$work/icon48.png" "$work/icon32.png" "$work/icon16.png" -strip -depth 8 resources/tovak.ico
echo "pictures drawn in $out and resources/tovak.ico"
