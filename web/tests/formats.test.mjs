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
    // In the page's words: its own control, not the command line's option.
    await expect(region.locator('.error .message')).toHaveText(refused.error.trimEnd().replace(`tonemill-preview: ${name}: `, '')
        .replace('; --pad fills it up', ''));
    await expect(region.locator('.palette-note')).toHaveCount(0);

    await region.getByLabel('Fill up to 256 with copies of the last colour').check();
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

    await region.getByLabel('red', { exact: true }).press('Tab');

    const edited = Buffer.from(['JASC-PAL', '0100', '16', ...colours.map((c) => c.join(' ')), ''].join('\r\n'));
    const expected = native('Paintjet.jasc.pal', edited);
    const files = { 'Paintjet.jasc.pal': edited, ...expected.previewFiles, ...expected.converterFiles };
    await expect.poll(() => offered(region)).toEqual([...Object.keys(files), 'Paintjet.edited.gpl'].sort());
    for (const [file, bytes] of Object.entries(files)) {
        expect((await download(region, file)).equals(bytes), `${file} is the native file`).toBe(true);
    }
    // The GIMP palette back as a GIMP palette: read by the native preview it
    // gives the edited colours, and only colour 2's line differs from the file's.
    const own = await download(region, 'Paintjet.edited.gpl');
    expect(native('Paintjet.edited.gpl', own, ['--jasc']).previewFiles['Paintjet.edited.jasc.pal'].equals(edited)).toBe(true);
    const lines = (bytes) => bytes.toString('latin1').split('\n');
    const changed = lines(readFileSync(gimp)).flatMap((line, i) => (line === lines(own)[i] ? [] : [line]));
    expect(changed).toHaveLength(1);
    expect(lines(own).length).toBe(lines(readFileSync(gimp)).length);

    // What the file is and what it holds now, under its own name.
    const overview = page.getByRole('navigation', { name: 'Open files' }).getByRole('listitem');
    const summary = expected.report.split('\n').find((line) => line.startsWith('Paintjet.jasc.pal: ')).slice('Paintjet.jasc.pal: '.length);
    await expect(overview).toHaveText(`Paintjet.gpl: ${summary} (edited)`);
    await expect(page.locator('#status')).toHaveText(/^Paintjet\.gpl edited: 16 colours/);
});

test('a JASC-PAL palette short of colour lines is read as tonemill reads it, with a note that says so', async ({ page, pageURL }) => {
    const short = Buffer.from(['JASC-PAL', '0100', '16', '10 20 30', '40 50 60', ''].join('\r\n'));
    const expected = native('short.pal', short);
    expect(expected.status).toBe(0);
    expect(expected.error).toBe('tonemill-preview: short.pal: holds 2 colour lines; colours 2 to 15 are read as 0 0 0\n');
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'short.pal', buffer: short }]);
    const region = await settled(page, 'short.pal');
    await expect(region).toHaveAttribute('data-state', 'done');
    await expect(region.locator('.file-note')).toHaveText('short.pal holds 2 colour lines; colours 2 to 15 are read as 0 0 0.');
    await expect(region.getByRole('button', { name: /^colour 15, 0 0 0/ })).toBeVisible();
});
