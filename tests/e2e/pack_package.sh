#!/usr/bin/env bash
# tovak-pack makes a distribution folder from the demo package: Setup.exe with
# the definition as RCDATA 17 (read back through objdump's own reading of the
# resource directory, unscrambled, equal to the definition with CR LF line
# ends), a valid checksum, and the package's files beside it.
#   pack_package.sh <tovak-pack> <source folder> <scratch folder> <stub>...
# The first stub that exists is packed into: the real Setup.exe when a
# Windows build made one, else a small test program.
set -euo pipefail
pack="$1" source="$2" scratch="$3/pack-package-$$"
shift 3
stub=
for candidate in "$@"; do [ -f "$candidate" ] && { stub="$candidate"; break; }; done
fail() { echo "$*"; exit 1; }
[ -n "$stub" ] || fail "none of the stubs exists: $*"
echo "packing into $stub"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"
# The id the definition is embedded under, as objdump prints it.
definition_id=$(awk '$1 == "#define" && $2 == "TOVAK_RES_DEFINITION" { printf "0x%06x", $3 }' "$source/resources/resource_ids.h")
[ -n "$definition_id" ] || fail "resource_ids.h names no TOVAK_RES_DEFINITION"

# embedded_definition <Setup.exe>: the unscrambled RCDATA 17, located by objdump.
embedded_definition() {
  local exe="$1" leaf base
  # Types stand at three blanks' indent, names at five, then languages and leaves.
  leaf=$(i686-w64-mingw32-objdump -p "$exe" | awk -v id="ID: $definition_id," '
    /^[0-9a-f]+   Entry:/ { rcdata = ($0 ~ /ID: 0x00000a,/); named = 0; next }
    rcdata && /^[0-9a-f]+     Entry:/ { named = index($0, id) > 0; next }
    named && /Leaf: Addr:/ { gsub(",", ""); print $4, $6; exit }')
  [ -n "$leaf" ] || fail "objdump lists no RCDATA 17 in $exe"
  base=$(i686-w64-mingw32-objdump -p "$exe" | awk '$1 == "ImageBase" { print $2 }')
  i686-w64-mingw32-objdump -h "$exe" | perl -e '
    my ($exe, $leaf, $base) = @ARGV; my ($rva, $size) = map { hex } split / /, $leaf; $base = hex $base;
    while (<STDIN>) {
      my @f = split;
      next unless @f >= 6 && $f[0] =~ /^\d+$/;
      my ($vsize, $vma, $off) = (hex $f[2], hex($f[3]) - $base, hex $f[5]);
      next unless $rva >= $vma && $rva + $size <= $vma + $vsize;
      open my $in, "<:raw", $exe or die; seek $in, $off + $rva - $vma, 0; read $in, my $data, $size;
      my $marker = "TovakSetDef1"; $marker =~ s/(.)/$1\0/g;
      substr($data, 0, 24) eq $marker or die "RCDATA 17 lacks the builder marker\n";
      print map { chr(((ord($_) << 4 | ord($_) >> 4) & 0xFF) ^ 0x66) } split //, substr($data, 24);
      exit 0;
    }
    die "RCDATA 17 lies in no section\n";' "$exe" "$leaf" "$base"
}

# checksum_valid <exe>: the PE checksum field equals the checksum of the file.
checksum_valid() {
  perl -e '
    local $/; open my $in, "<:raw", $ARGV[0] or die; my $b = <$in>;
    my $field = unpack("V", substr($b, 0x3C, 4)) + 24 + 64;
    my $sum = 0; my $len = length $b; $b .= "\0" if $len % 2;
    for (my $i = 0; $i < length $b; $i += 2) {
      next if $i == $field || $i == $field + 2;
      $sum += unpack("v", substr($b, $i, 2)); $sum = ($sum & 0xFFFF) + ($sum >> 16);
    }
    exit((($sum & 0xFFFF) + $len) == unpack("V", substr($b, $field, 4)) ? 0 : 1);' "$1"
}

# The demo package as it is: CR LF already, nothing to convert.
out="$scratch/demo-out"
"$pack" --stub "$stub" "$source/examples/demo/Tovakset.dat" "$out" >"$scratch/said" || fail "tovak-pack refused the demo package"
! grep -q "converted" "$scratch/said" || fail "the demo package needed no conversion: $(cat "$scratch/said")"
[ "$(cd "$out" && find . -type f | sort | tr '\n' ' ')" = "./Setup.exe ./demo.txt " ] || fail "layout: $(cd "$out" && find . -type f)"
cmp -s "$out/demo.txt" "$source/examples/demo/demo.txt" || fail "demo.txt differs"
embedded_definition "$out/Setup.exe" >"$scratch/embedded"
cmp -s "$scratch/embedded" "$source/examples/demo/Tovakset.dat" || fail "RCDATA 17 is not the demo definition"
i686-w64-mingw32-objdump -p "$out/Setup.exe" >/dev/null || fail "objdump refuses the packed Setup.exe"
checksum_valid "$out/Setup.exe" || fail "the packed Setup.exe has a wrong checksum"

# Saved with bare line feeds and no final one: converted, said so, embedded with CR LF.
mkdir -p "$scratch/lf"
cp "$source/examples/demo/demo.txt" "$scratch/lf/"
tr -d '\r' <"$source/examples/demo/Tovakset.dat" | head -c -1 >"$scratch/lf/Tovakset.dat"
"$pack" --stub "$out/Setup.exe" "$scratch/lf/Tovakset.dat" "$scratch/lf-out" >"$scratch/said" || fail "tovak-pack refused the LF copy"
grep -q "Tovakset.dat: converted line ends to CR LF" "$scratch/said" || fail "no word of the conversion: $(cat "$scratch/said")"
embedded_definition "$scratch/lf-out/Setup.exe" >"$scratch/embedded"
cmp -s "$scratch/embedded" "$source/examples/demo/Tovakset.dat" || fail "RCDATA 17 of the LF copy is not the CR LF definition"
checksum_valid "$scratch/lf-out/Setup.exe" || fail "the repacked Setup.exe has a wrong checksum"

# A broken definition: its problem with file and line on stderr, exit 2, nothing written.
printf '<PROGRAMINFO>\r\nNAME: X\r\n</PROGRAMINFO>\r\n<INSTALL>\r\nnothing.txt <TO> <PROGRAMFOLDER>\r\n</INSTALL>\r\n' >"$scratch/lf/Broken.dat"
code=0
"$pack" --stub "$stub" "$scratch/lf/Broken.dat" "$scratch/broken-out" 2>"$scratch/said" || code=$?
[ "$code" -eq 2 ] || fail "exit code $code for a broken definition"
grep -qF "$scratch/lf/Broken.dat:5: no file matches nothing.txt" "$scratch/said" || fail "stderr: $(cat "$scratch/said")"
[ ! -e "$scratch/broken-out" ] || fail "an output folder for a broken definition"
echo "demo package packed: layout, RCDATA 17, checksum; LF definition converted; broken one refused"
