// Make a palette: from an image, or from a palette of a count the page cannot
// take as it is, the module's files are tonemill-preview --quantise's byte
// for byte, the made image is shown beside the original, and the palette
// opens as a file of its own to be edited and fitted; an image is made into
// 16 palettes of 16 for its tiles, each tile's palette shown over it.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chooseFiles, download, expect, native, openPage, repo, section, settled, test } from './fixtures.mjs';
import { rgbPng } from './png-bytes.mjs';

const truecolour = join(repo, 'tests/formats/fixtures/truecolour.png');

// A JASC-PAL palette of count distinct colours, more than tonemill takes.
function manyColours(count) {
    const colours = Array.from({ length: count }, (_, i) => [(i * 37) & 255, (i * 11 + 5) & 255, (i * 3) & 255]);
    return Buffer.from(['JASC-PAL', '0100', String(count), ...colours.map((c) => c.join(' ')), ''].join('\r\n'));
}

test('a palette made from an image, with dither and colour 0, is the native program\'s, shown beside the original', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [truecolour]);
    const region = await settled(page, 'truecolour.png');
    for (const [choices, args] of [[{}, ['--quantise', '16']], [{ count: '5', dither: true, colour0: '#102030' },
        ['--quantise', '5', '--dither', '--colour0', '102030']]]) {
        await test.step(args.join(' '), async () => {
            await region.getByLabel('Colours', { exact: true }).fill(choices.count || '16');
            await region.getByLabel('Dither').setChecked(Boolean(choices.dither));
            await region.getByLabel('Keep colour 0 for').setChecked(Boolean(choices.colour0));
            if (choices.colour0) await region.getByLabel('colour 0', { exact: true }).fill(choices.colour0);
            await region.getByRole('button', { name: 'Make a palette', exact: true }).click();
            const expected = native('truecolour.png', readFileSync(truecolour), args);
            expect(expected.status, expected.error).toBe(0);
            const result = region.locator('.quantise-result');
            await expect(result.getByRole('heading')).toHaveText(`A palette of ${choices.count || 16} made from truecolour.png`);
            for (const file of ['truecolour.quantised.pal', 'truecolour.quantised.png']) {
                expect((await download(result, file)).equals(expected.previewFiles[file]), `${file} is the native file`).toBe(true);
            }
            await expect(result.getByRole('img', { name: 'made truecolour.png' })).toBeVisible();
            await expect(result.getByRole('img', { name: 'original truecolour.png' })).toBeVisible();
        });
    }
    // The palette made is opened to be edited and fitted like any palette.
    const made = section(page, 'truecolour.quantised.pal').last();
    await expect(made).toHaveAttribute('data-state', 'done');
    await expect(made.getByRole('button', { name: 'Fit to the hardware', exact: true })).toBeVisible();
});

test('a palette of 448 colours is made into one of 16 or of 256, and a wrong count or colour 0 is refused in words', async ({ page, pageURL }) => {
    const bytes = manyColours(448);
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'many.pal', buffer: bytes }]);
    const region = await settled(page, 'many.pal');
    await expect(region).toHaveAttribute('data-state', 'error');
    await region.getByRole('button', { name: 'Make a palette of 256' }).click();
    const result = region.locator('.quantise-result');
    await expect(result.getByRole('heading')).toHaveText('A palette of 256 made from many.pal');
    const expected = native('many.pal', bytes, ['--quantise', '256']);
    expect(expected.status, expected.error).toBe(0);
    expect((await download(result, 'many.quantised.pal')).equals(expected.previewFiles['many.quantised.pal'])).toBe(true);
    await expect(section(page, 'many.quantised.pal')).toHaveAttribute('data-state', 'done');

    await region.getByLabel('Keep colour 0 for').check();
    await region.getByLabel('colour 0', { exact: true }).fill('#12345');
    await region.getByRole('button', { name: 'Make a palette of 16' }).click();
    await expect(region.locator('.quantise .field-note')).toHaveText('colour 0: "#12345" is not a colour #RRGGBB in hexadecimal');
});

test('an image made into 16 palettes of 16 for its tiles is the native program\'s, with each tile\'s palette shown over it', async ({ page, pageURL }) => {
    // 4 x 2 tiles of 8 x 8, each a gradient of its own hue: more colours than one palette holds.
    const bytes = rgbPng(32, 16, (x, y) => [(x * 8) & 255, (y * 16) & 255, ((x >> 3) * 60 + (y >> 3) * 90) & 255]);
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'tiles.png', buffer: bytes }]);
    const region = await settled(page, 'tiles.png');
    await region.getByLabel('16 palettes of 16 for 8 x 8 tiles').check();
    await expect(region.getByLabel('Colours', { exact: true })).toBeDisabled();
    await region.getByRole('button', { name: 'Make a palette', exact: true }).click();
    const result = region.locator('.quantise-result');
    await expect(result.getByRole('heading')).toHaveText('16 palettes of 16 made from tiles.png');
    const expected = native('tiles.png', bytes, ['--quantise', '16x16']);
    expect(expected.status, expected.error).toBe(0);
    for (const file of ['tiles.quantised.pal', 'tiles.quantised.png']) {
        expect((await download(result, file)).equals(expected.previewFiles[file]), `${file} is the native file`).toBe(true);
    }
    // The grid over the made image, shown when asked for.
    const grid = result.getByRole('img', { name: /^tiles of the made tiles\.png: 8 tiles of 8 x 8 on \d+ palettes?/ });
    await expect(grid).toBeHidden();
    await result.getByLabel('Show the tiles and their palettes').check();
    await expect(grid).toBeVisible();
    const made = await result.getByRole('img', { name: 'made tiles.png', exact: true }).boundingBox();
    const over = await grid.boundingBox();
    expect([over.x, over.y, over.width, over.height]).toEqual([made.x, made.y, made.width, made.height]);
    // The palette made: 256 colours, a sheet of 16 rows of 16.
    const opened = section(page, 'tiles.quantised.pal').last();
    await expect(opened).toHaveAttribute('data-state', 'done');
    const sheet = await opened.getByRole('img', { name: 'swatch sheet of tiles.quantised.pal' })
        .evaluate((canvas) => [canvas.width, canvas.height]);
    expect(sheet[0]).toBe(sheet[1]);
    await expect(opened.locator('.cells > *')).toHaveCount(256);
});
