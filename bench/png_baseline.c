/* The baselines for the preview's whole-process figures: what any program
   that makes the same PNG with the same library cannot avoid doing.

   png_baseline swatch OUT.png
       starts, encodes a 512 x 512 swatch sheet (16 x 16 cells of 32 pixels,
       each cell two colours) as an 8-bit RGB PNG and writes it
   png_baseline roundtrip IN.png OUT.png
       decodes the image to 8-bit RGBA and encodes it again, RGB when every
       pixel is opaque, and writes it
   png_baseline image SIDE OUT.png
       writes the test image: SIDE x SIDE pixels in 256 distinct colours, in
       blocks of 4 x 4 pixels scattered so that it compresses like a sprite
       sheet rather than a flat fill (not timed)
   png_baseline distinct SIDE OUT.png
       writes the test image whose pixels all differ: SIDE x SIDE pixels
       (SIDE at most 4096), pixel i in the colour that a one-to-one mixing of
       24-bit numbers gives i, so that it is noise to the compressor too
       (not timed) */
#include <spng.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void fail(const char* what) {
    fprintf(stderr, "png_baseline: %s\n", what);
    exit(1);
}

static void write_png(const char* path, const unsigned char* pixels, uint32_t width, uint32_t height, int alpha) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    struct spng_ihdr header = {0};
    size_t size = 0;
    int code = 0;
    void* png = NULL;
    FILE* out = NULL;
    if (!ctx) fail("out of memory");
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    if (spng_set_ihdr(ctx, &header) != 0) fail("header refused");
    code = spng_encode_image(ctx, pixels, (size_t)width * height * (alpha ? 4u : 3u), SPNG_FMT_PNG,
                             SPNG_ENCODE_FINALIZE);
    if (code != 0) fail(spng_strerror(code));
    png = spng_get_png_buffer(ctx, &size, &code);
    if (!png) fail(spng_strerror(code));
    out = fopen(path, "wb");
    if (!out || fwrite(png, 1, size, out) != size || fclose(out) != 0) fail("cannot write the image");
    free(png);
    spng_ctx_free(ctx);
}

static void swatch(const char* path) {
    enum { cell = 32, side = 16 * cell };
    static unsigned char pixels[side * side * 3];
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int index = (y / cell) * 16 + x / cell;
            const int lower = (y % cell) >= cell / 2;
            unsigned char* p = pixels + ((size_t)y * side + x) * 3;
            p[0] = (unsigned char)index;
            p[1] = (unsigned char)(index * 37 + lower * 5);
            p[2] = (unsigned char)(255 - index);
        }
    }
    write_png(path, pixels, side, side, 0);
}

static void roundtrip(const char* in_path, const char* out_path) {
    FILE* in = fopen(in_path, "rb");
    long length = 0;
    unsigned char* bytes = NULL;
    unsigned char* rgba = NULL;
    size_t size = 0;
    struct spng_ihdr header;
    spng_ctx* ctx = spng_ctx_new(0);
    int opaque = 1;
    if (!in || !ctx || fseek(in, 0, SEEK_END) != 0 || (length = ftell(in)) < 0 || fseek(in, 0, SEEK_SET) != 0)
        fail("cannot read the image");
    bytes = malloc((size_t)length);
    if (!bytes || fread(bytes, 1, (size_t)length, in) != (size_t)length) fail("cannot read the image");
    fclose(in);
    if (spng_set_png_buffer(ctx, bytes, (size_t)length) != 0 || spng_get_ihdr(ctx, &header) != 0 ||
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) != 0)
        fail("not a PNG");
    rgba = malloc(size);
    if (!rgba || spng_decode_image(ctx, rgba, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) fail("broken PNG");
    for (size_t i = 3; i < size; i += 4) opaque &= rgba[i] == 255;
    if (opaque) {
        for (size_t i = 0, o = 0; i < size; i += 4, o += 3) memmove(rgba + o, rgba + i, 3);
    }
    write_png(out_path, rgba, header.width, header.height, !opaque);
    free(rgba);
    free(bytes);
    spng_ctx_free(ctx);
}

static void image(uint32_t side, const char* path) {
    unsigned char* pixels = malloc((size_t)side * side * 3);
    if (!pixels) fail("out of memory");
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t block = (y / 4) * (side / 4) + x / 4;
            const uint32_t index = (block * 2654435761u) >> 24; /* 0..255, scattered */
            unsigned char* p = pixels + ((size_t)y * side + x) * 3;
            p[0] = (unsigned char)index;
            p[1] = (unsigned char)(index * 37);
            p[2] = (unsigned char)(255 - index);
        }
    }
    write_png(path, pixels, side, side, 0);
    free(pixels);
}

static void distinct(uint32_t side, const char* path) {
    unsigned char* pixels = malloc((size_t)side * side * 3);
    if (!pixels || side > 4096) fail("side out of range");
    for (uint32_t i = 0; i < side * side; ++i) {
        /* each step is one-to-one on 24 bits: odd multipliers, shifts by xor */
        uint32_t colour = i;
        colour = (colour ^ colour >> 12) * 0x9E3779u & 0xFFFFFFu;
        colour = (colour ^ colour >> 11) * 0x2C1B3Du & 0xFFFFFFu;
        colour ^= colour >> 13;
        pixels[(size_t)i * 3] = (unsigned char)(colour >> 16);
        pixels[(size_t)i * 3 + 1] = (unsigned char)(colour >> 8);
        pixels[(size_t)i * 3 + 2] = (unsigned char)colour;
    }
    write_png(path, pixels, side, side, 0);
    free(pixels);
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "swatch") == 0) {
        swatch(argv[2]);
    } else if (argc == 4 && strcmp(argv[1], "roundtrip") == 0) {
        roundtrip(argv[2], argv[3]);
    } else if (argc == 4 && strcmp(argv[1], "image") == 0) {
        image((uint32_t)strtoul(argv[2], NULL, 10), argv[3]);
    } else if (argc == 4 && strcmp(argv[1], "distinct") == 0) {
        distinct((uint32_t)strtoul(argv[2], NULL, 10), argv[3]);
    } else {
        fprintf(stderr, "usage: png_baseline swatch OUT.png | roundtrip IN.png OUT.png | image SIDE OUT.png | distinct SIDE OUT.png\n");
        return 2;
    }
    return 0;
}
