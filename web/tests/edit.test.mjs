// Editing a colour and fitting a palette: every number shown afterwards is
// the native programs' for the palette as edited, and the swatch's pixels
// follow.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
    cell, chooseFiles, download, expect, native, nativeFits, offered, openPage, pageRows, repo, section, settled,
    sheetPixel, tableRows, test,
} from './fixtures.mjs';

const dusk = readFileSync(join(repo, 'examples/dusk.pal'));

// dusk.pal's colours, from its text, as a test would write them by hand.
const duskColours = dusk.toString('latin1').split('\r\n').slice(3, 19).map((line) => line.split(' ').map(Number));

// A JASC-PAL palette as written by hand: CR LF, 0100, the count.
function palette(colours) {
    return Buffer.from(['JASC-PAL', '0100', String(colours.length), ...colours.map((c) => c.join(' ')), ''].join('\r\n'));
}

// The centre of the upper (palette) and lower (encoded) half of a cell of a
// one-row sheet with 32-pixel cells.
const upper = (index) => [index * 32 + 16, 8];
const lower = (index) => [index * 32 + 16, 24];

test('editing a colour changes its entry, the swatch and every download; Undo restores them', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [join(repo, 'examples/dusk.pal')]);
    const region = await settled(page, 'dusk.pal');
    expect(await sheetPixel(region, ...upper(3))).toEqual([...duskColours[3], 255]);
    const before = await pageRows(region);

    // Colour 3 by its number fields, colour 8 by the picker.
    const edited = duskColours.map((c) => c.slice());
    edited[3] = [255, 54, 122];
    edited[8] = [0, 255, 0];
    await cell(region, 3).click();
    await expect(region.getByLabel('red', { exact: true })).toBeFocused();
    await region.getByLabel('red', { exact: true }).fill('255');
    await cell(region, 8).click();
    await region.getByLabel('colour', { exact: true }).fill('#00ff00');

    const expected = native('dusk.pal', palette(edited));
    const rows = tableRows(expected.report);
    await expect.poll(() => pageRows(region)).toEqual(rows.map((row) => `${row}`));
    expect(rows[3]).not.toEqual(before[3]);
    await expect(region.locator('.summary-line')).toHaveText(expected.report.split('\n').find((l) => l.startsWith('dusk.pal: ')));
    expect(await region.getByLabel('tonemill output', { exact: true }).textContent()).toBe(expected.console);

    // The swatch: the new colour above, its encoded colour (from the native table) below.
    const encoded = (index) => rows[index].split(' ').slice(5, 8).map(Number);
    expect(await sheetPixel(region, ...upper(3))).toEqual([255, 54, 122, 255]);
    expect(await sheetPixel(region, ...lower(3))).toEqual([...encoded(3), 255]);
    expect(await sheetPixel(region, ...upper(8))).toEqual([0, 255, 0, 255]);
    expect(await sheetPixel(region, ...lower(8))).toEqual([...encoded(8), 255]);

    expect(await offered(region)).toEqual(['dusk.encoded.pal', 'dusk.pal', 'dusk.preview.png', 'dusk.yuv']);
    expect((await download(region, 'dusk.pal')).equals(palette(edited))).toBe(true);
    expect((await download(region, 'dusk.yuv')).equals(expected.converterFiles['dusk.yuv'])).toBe(true);
    expect((await download(region, 'dusk.encoded.pal')).equals(expected.previewFiles['dusk.encoded.pal'])).toBe(true);
    expect((await download(region, 'dusk.preview.png')).equals(expected.previewFiles['dusk.preview.png'])).toBe(true);

    // Two changes, two steps back: the file as it was opened.
    await region.getByRole('button', { name: 'Undo', exact: true }).click();
    await expect(region.locator('tbody tr').nth(8)).not.toContainText('0 255 0');
    await region.getByRole('button', { name: 'Undo', exact: true }).click();
    await expect.poll(() => pageRows(region)).toEqual(before);
    expect(await sheetPixel(region, ...upper(3))).toEqual([...duskColours[3], 255]);
    expect(await offered(region)).toEqual(['dusk.encoded.pal', 'dusk.preview.png', 'dusk.yuv']);
    await expect(region.getByRole('button', { name: 'Undo', exact: true })).toBeDisabled();
});

test('Fit with a kept colour, then Download dusk.fitted.pal, Apply and Undo', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [join(repo, 'examples/dusk.pal')]);
    const region = await settled(page, 'dusk.pal');
    const fit = region.getByRole('button', { name: 'Fit to the hardware', exact: true });

    await region.getByRole('checkbox', { name: 'Keep colour 8', exact: true }).check();
    await fit.click();
    await expect(region.getByRole('img', { name: 'before: swatch sheet' })).toBeVisible();
    await expect(region.getByRole('img', { name: 'after: swatch sheet' })).toBeVisible();
    // The fit's sheets are edged cell by cell as the palette's own is: one
    // edge a colour, in the sheet's grid of 32-pixel cells.
    const edges = (name) => region.getByRole('img', { name, exact: true }).evaluate((canvas) => {
        const sheet = canvas.getBoundingClientRect();
        const across = sheet.width / (canvas.width / 32);
        return [...canvas.parentElement.querySelectorAll('.cell')].map((cell) => {
            const box = cell.getBoundingClientRect();
            return [Math.round((box.left - sheet.left) / across), Math.round((box.top - sheet.top) / across),
                Math.round(box.width / across * 100) / 100, getComputedStyle(cell).boxShadow];
        });
    });
    const own = await edges('swatch sheet of dusk.pal');
    const columns = await region.getByRole('img', { name: 'swatch sheet of dusk.pal' }).evaluate((canvas) => canvas.width / 32);
    expect(own.map(([x, y, width]) => [x, y, width])).toEqual(duskColours.map((_, i) => [i % columns, Math.floor(i / columns), 1]));
    expect(own[0][3]).toMatch(/inset/);
    expect(await edges('before: swatch sheet')).toEqual(own);
    expect(await edges('after: swatch sheet')).toEqual(own);
    const fitted = await download(region, 'dusk.fitted.pal');
    if (nativeFits()) {
        const expected = native('dusk.pal', dusk, ['--fit', '--keep', '8']);
        expect(fitted.equals(expected.previewFiles['dusk.fitted.pal'])).toBe(true);
    } else {
        test.info().annotations.push({ type: 'note', description: 'native tonemill-preview has no --fit: bytes not compared' });
    }
    // The kept colour is where it was.
    expect(fitted.toString('latin1').split('\r\n')[3 + 8]).toBe(duskColours[8].join(' '));

    // Applied, the palette is the fitted one; Undo gives back the file.
    await region.getByRole('button', { name: 'Apply', exact: true }).click();
    expect((await download(region, 'dusk.pal')).equals(fitted)).toBe(true);
    const expected = native('dusk.pal', fitted);
    await expect.poll(() => pageRows(region)).toEqual(tableRows(expected.report));
    await region.getByRole('button', { name: 'Undo', exact: true }).click();
    expect(await offered(region)).toEqual(['dusk.encoded.pal', 'dusk.preview.png', 'dusk.yuv']);
    await expect(section(page, 'dusk.pal').locator('tbody tr').nth(0)).toContainText(duskColours[0].join(' '));
});
