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

// A grey RGB image of size x size pixels, slow enough to decode and encode
// that Cancel can be pressed while it is worked on.
export function slowPng(size) {
    const row = 1 + size * 3;
    const raw = Buffer.alloc(row * size);
    for (let y = 0; y < size; y++) for (let x = 0; x < size * 3; x++) raw[y * row + 1 + x] = (x * 7 + y * 13) & 255;
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;
    header[9] = 2;
    return Buffer.concat([pngSignature, pngChunk('IHDR', header), pngChunk('IDAT', zlib.deflateSync(raw, { level: 1 })),
        pngChunk('IEND', Buffer.alloc(0))]);
}
