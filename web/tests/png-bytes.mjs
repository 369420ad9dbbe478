// PNG files made by hand for the page's tests and benchmark: the signature
// and one chunk with its length and CRC.
import zlib from 'node:zlib';

export const pngSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function pngChunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([length, body, crc]);
}

// An RGB image of width x height pixels, 8 bits a channel, each pixel's
// [r, g, b] from colourAt(x, y).
export function rgbPng(width, height, colourAt) {
    const row = 1 + width * 3;
    const raw = Buffer.alloc(row * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) raw.set(colourAt(x, y), y * row + 1 + x * 3);
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 2;
    return Buffer.concat([pngSignature, pngChunk('IHDR', header), pngChunk('IDAT', zlib.deflateSync(raw, { level: 1 })),
        pngChunk('IEND', Buffer.alloc(0))]);
}

// A grey RGB image of size x size pixels, slow enough to decode and encode
// that Cancel can be pressed while it is worked on.
export function slowPng(size) {
    return rgbPng(size, size, (x, y) => [0, 1, 2].map((c) => ((x * 3 + c) * 7 + y * 13) & 255));
}
