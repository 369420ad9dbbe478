// Palettes in other formats and an indexed PNG's palette: what the page offers
// is what tonemill-preview --jasc writes, the array file is tonemill's of that
// JASC-PAL, a fitted sprite is tonemill-preview --fit's STEM.fitted.png byte
// for byte, a palette of another count is filled up as --pad fills it, and
// axe finds nothing wrong with any of it on the page.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { chooseFiles, download, expect, native, offered, openPage, repo, settled, test } from './fixtures.mjs';

const fixtures = join(repo, 'tests/formats/fixtures');
const gimp = join(fixtures, 'gimp/Paintjet.gpl');
const sprite = join(fixtures, 'sprite-trns.png');
const odd = join(fixtures, 'inkscape/windowsXP.gpl');
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// What the page should offer for a file: tonemill-preview's files with these
// arguments, and tonemill's array file of the JASC-PAL it wrote.
function expectedFiles(input, previewArguments) {
    const name = basename(input);
    const previewed = native(name, readFileSync(input), previewArguments);
    expect(previewed.status, previewed.error).toBe(0);
    const files = { ...previewed.previewFiles };
    const jascName = Object.keys(files).find((file) => file.endsWith('.jasc.pal'));
    if (!name.endsWith('.png')) Object.assign(files, native(jascName, files[jascName]).converterFiles);
    return files;
}

async function sameDownloads(region, files) {
    expect(await offered(region)).toEqual(Object.keys(files).sort());
    for (const [file, bytes] of Object.entries(files)) {
        expect((await download(region, file)).equals(bytes), `${file} is the native file`).toBe(true);
    }
}

test('a GIMP palette and an indexed PNG give the native programs\' files, the fit\'s sprite included', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [gimp, sprite]);

    const palette = await settled(page, basename(gimp));
    await expect(palette).toHaveAttribute('data-state', 'done');
    await sameDownloads(palette, expectedFiles(gimp, ['--jasc']));

    const image = await settled(page, basename(sprite));
    await expect(image).toHaveAttribute('data-state', 'done');
    // The image and its palette: the image's canvases and the palette's sheet.
    await expect(image.getByRole('img', { name: `original ${basename(sprite)}` })).toBeVisible();
    await expect(image.getByRole('button', { name: /^colour 0,/ })).toBeVisible();
    await sameDownloads(image, expectedFiles(sprite, ['--jasc']));

    await image.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
    await expect(image.getByRole('button', { name: 'Discard' })).toBeVisible();
    const fitted = native(basename(sprite), readFileSync(sprite), ['--fit']);
    expect(fitted.status, fitted.error).toBe(0);
    for (const file of ['sprite-trns.fitted.pal', 'sprite-trns.fitted.png']) {
        expect((await download(image, file)).equals(fitted.previewFiles[file]), `${file} is the native file`).toBe(true);
    }

    await page.addScriptTag({ path: axePath });
    const found = await page.evaluate(async () => (await axe.run(document, { resultTypes: ['violations'] })).violations);
    expect(found.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`)).toEqual([]);
});

test('a palette of 31 colours is refused with its count, and filled up as --pad fills it', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [odd]);
    const name = basename(odd);
    let region = await settled(page, name);
    await expect(region).toHaveAttribute('data-state', 'error');
    const refused = native(name, readFileSync(odd));
    await expect(region.locator('.error')).toContainText(refused.error.trimEnd().replace(`tonemill-preview: ${name}: `, ''));

    await region.getByLabel(/^Fill up to 16 or 256 colours/).check();
    await expect(region).toHaveAttribute('data-state', 'done');
    region = await settled(page, name);
    await sameDownloads(region, expectedFiles(odd, ['--jasc', '--pad']));
    await expect(region.locator('.summary-line')).toContainText('padded from 31');
});

test('an edit of a GIMP palette is its JASC-PAL edited, with the native files of that', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [gimp]);
    const region = await settled(page, basename(gimp));
    // The colours from the GIMP file's own lines, as a test reads them by hand.
    const colours = readFileSync(gimp, 'latin1').split(/\r?\n/).filter((line) => /^\s*\d+\s+\d+\s+\d+/.test(line))
        .map((line) => line.trim().split(/\s+/).slice(0, 3).map(Number));
    expect(colours).toHaveLength(16);
    colours[2] = [255, colours[2][1], colours[2][2]];
    await region.getByRole('button', { name: /^colour 2,/ }).click();
    await region.getByLabel('red', { exact: true }).fill('255');

    const edited = Buffer.from(['JASC-PAL', '0100', '16', ...colours.map((c) => c.join(' ')), ''].join('\r\n'));
    const expected = native('Paintjet.jasc.pal', edited);
    const files = { 'Paintjet.jasc.pal': edited, ...expected.previewFiles, ...expected.converterFiles };
    await expect.poll(() => offered(region)).toEqual(Object.keys(files).sort());
    for (const [file, bytes] of Object.entries(files)) {
        expect((await download(region, file)).equals(bytes), `${file} is the native file`).toBe(true);
    }
});
