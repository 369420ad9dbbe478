// An indexed PNG's palette is the sprite's: every edit, Apply and Undo paints
// both images anew, and the sprite is offered with its palette as it stands,
// as STEM.edited.png or STEM.fitted.png: the input's bytes with only PLTE's
// colours and CRC changed.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { cell, chooseFiles, download, expect, native, offered, openPage, repo, settled, tableRows, test, unzip } from './fixtures.mjs';
import { pngChunk } from './png-bytes.mjs';

const spritePath = join(repo, 'tests/preview/fixtures/sprite.png');
const input = readFileSync(spritePath);

// The chunks of a PNG, each { type, bytes } with its length and CRC.
function chunks(png) {
    const list = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        list.push({ type: png.toString('latin1', at + 4, at + 8), bytes: png.subarray(at, at + 12 + length) });
        at += 12 + length;
    }
    return list;
}

// The input with its PLTE holding these colours, made here chunk by chunk.
function withPalette(colours) {
    const parts = chunks(input).map(({ type, bytes }) => (type === 'PLTE' ? pngChunk('PLTE', Buffer.from(colours.flat())) : bytes));
    return Buffer.concat([input.subarray(0, 8), ...parts]);
}

const paletteOf = (png) => {
    const plte = chunks(png).find(({ type }) => type === 'PLTE').bytes;
    return Array.from({ length: (plte.length - 12) / 3 }, (_, i) => [...plte.subarray(8 + i * 3, 11 + i * 3)]);
};

// RGBA of every pixel of the original and the encoded canvas.
async function pixelsOf(region) {
    return Promise.all(['original', 'encoded'].map((which) => region.getByRole('img', { name: `${which} sprite.png` })
        .evaluate((canvas) => {
            const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d');
            copy.drawImage(canvas, 0, 0);
            return Array.from(copy.getImageData(0, 0, canvas.width, canvas.height).data);
        })));
}

// The colour the console shows for colour index of the palette, filled up
// to 16, as the native preview's table gives it.
const encodedOf = (colours, index) => tableRows(native('sprite.jasc.pal', Buffer.from(['JASC-PAL', '0100', '16',
    ...[...colours, ...Array(16 - colours.length).fill(colours.at(-1))].map((c) => c.join(' ')), ''].join('\r\n'))).report)[index]
    .split(' ').slice(5, 8).map(Number);

// The pixels drawn in a colour: the offsets of the opaque ones that match.
const where = (rgba, colour) => rgba.flatMap((_, i) => (i % 4 === 0 && rgba[i + 3] === 255 &&
    [0, 1, 2].every((c) => rgba[i + c] === colour[c]) ? [i] : []));

test('an indexed sprite edited, fitted, applied and undone: both images and the sprite offered follow its palette', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [spritePath]);
    // Seven colours: filled up to 16 to be edited.
    await (await settled(page, 'sprite.png')).getByLabel('Fill up to 16 with copies of the last colour').check();
    const region = await settled(page, 'sprite.png');
    await expect(cell(region, 2)).toBeVisible();
    const palette = paletteOf(input);
    const [before] = await pixelsOf(region);
    const used = where(before, palette[2]);
    expect(used.length, 'colour 2 is drawn').toBeGreaterThan(0);

    // Colour 2 made red: the original shows red where colour 2 was, the
    // encoded image the colour the console shows for it.
    await cell(region, 2).click();
    const hex = region.getByLabel('hex', { exact: true });
    await hex.fill('#FF0000');
    await hex.press('Enter');
    const edited = palette.map((colour, i) => (i === 2 ? [255, 0, 0] : colour));
    const encodedRed = encodedOf(edited, 2);
    const shows = async (original, encoded) => expect.poll(async () => {
        const [o, e] = await pixelsOf(region);
        return used.every((i) => [0, 1, 2].every((c) => o[i + c] === original[c] && e[i + c] === encoded[c]));
    }).toBe(true);
    await shows([255, 0, 0], encodedRed);
    await expect.poll(() => offered(region)).toContain('sprite.edited.png');
    const editedPng = await download(region, 'sprite.edited.png');
    expect(editedPng.equals(withPalette(edited)), 'only PLTE and its CRC changed').toBe(true);
    // Download all holds it.
    const [all] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download all' }).click()]);
    expect(unzip(readFileSync(await all.path()))['sprite.png/sprite.edited.png'].equals(editedPng)).toBe(true);

    // A fit applied: the sprite is offered as STEM.fitted.png, its palette the fit's.
    await region.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
    await region.getByRole('button', { name: 'Apply' }).click();
    await expect.poll(() => offered(region)).toContain('sprite.fitted.png');
    expect(await offered(region)).not.toContain('sprite.edited.png');
    const fittedPng = await download(region, 'sprite.fitted.png');
    const fitted = paletteOf(fittedPng);
    expect(fittedPng.equals(withPalette(fitted))).toBe(true);
    await shows(fitted[2], encodedOf(fitted, 2));

    // Undo: the edit before the fit, in both images and in the file offered.
    await region.getByRole('button', { name: 'Undo', exact: true }).click();
    await expect.poll(() => offered(region)).toContain('sprite.edited.png');
    await shows([255, 0, 0], encodedRed);
    expect((await download(region, 'sprite.edited.png')).equals(editedPng)).toBe(true);

    // Undo again: the sprite as opened, and nothing edited to offer.
    await region.getByRole('button', { name: 'Undo', exact: true }).click();
    await shows(palette[2], encodedOf(palette, 2));
    await expect.poll(() => offered(region)).not.toContain('sprite.edited.png');
});
