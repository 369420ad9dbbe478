# Sourced by bench/startup.sh and bench/preview.sh, so that both time the same
# palette. write_palette_256 writes a 256-colour JASC-PAL palette with CR LF
# line ends, the size a real one has, on standard output.
write_palette_256() {
    printf 'JASC-PAL\r\n0100\r\n256\r\n'
    i=0
    while [ $i -lt 256 ]; do
        printf '%d %d %d\r\n' $i $(((i * 37) % 256)) $((255 - i))
        i=$((i + 1))
    done
}
