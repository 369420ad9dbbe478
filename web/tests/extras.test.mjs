// Taking everything away (Copy array text, Download all as one zip) and the
// page for every hand and eye: the whole window as the drop target, touch
// targets of 24 px on a phone, cells named with their colour and merges, the
// legend under the sheet and dE00 explained.
import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { cell, chooseFiles, expect, native, openPage, repo, section, settled, test, unzip } from './fixtures.mjs';
import { slowPng } from './png-bytes.mjs';

const dusk = join(repo, 'examples/dusk.pal');
const sprite = join(repo, 'tests/preview/fixtures/sprite.png');
const harbourArray = join(repo, 'examples/harbour.yuv');

test('Copy array text puts the array file\'s text on the clipboard', async ({ page, pageURL }) => {
    await page.addInitScript(() => {
        Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (text) => { window.copied = text; } } });
    });
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await region.getByRole('button', { name: 'Copy array text' }).click();
    await expect.poll(() => page.evaluate(() => window.copied)).toBe(
        native('dusk.pal', readFileSync(dusk)).converterFiles['dusk.yuv'].toString('utf8'));
    await expect(page.getByRole('status')).toHaveText('The array text of dusk.pal is on the clipboard.');
});

test('Download all: one zip, each file\'s outputs in a folder named after it, two of a name kept apart', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    const edited = Buffer.from(readFileSync(dusk, 'latin1').replace('\r\n0 0 0\r\n', '\r\n9 9 9\r\n'), 'latin1');
    await chooseFiles(page, [dusk, sprite, harbourArray, { name: 'dusk.pal', buffer: edited }]);
    for (const state of await page.locator('section.file').all()) {
        await expect(state).toHaveAttribute('data-state', /^(done|error)$/);
    }
    // An edit of the first: its edited palette goes in with the outputs.
    const first = section(page, 'dusk.pal').first();
    await cell(first, 1).click();
    await first.getByLabel('red', { exact: true }).fill('30');
    await expect(first.locator('tbody tr').nth(1)).toContainText('30 22 56');

    const [saved] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download all' }).click()]);
    expect(saved.suggestedFilename()).toBe('tonemill.zip');
    const files = unzip(readFileSync(await saved.path()));

    const expected = {};
    const add = (folder, name, bytes) => {
        const result = native(name, bytes);
        for (const [file, data] of Object.entries({ ...result.previewFiles, ...(name.endsWith('.pal') ? result.converterFiles : {}) })) {
            expected[`${folder}/${file}`] = data;
        }
    };
    const duskEdited = Buffer.from(readFileSync(dusk, 'latin1').replace('\r\n29 22 56\r\n', '\r\n30 22 56\r\n'), 'latin1');
    add('dusk.pal', 'dusk.pal', duskEdited);
    expected['dusk.pal/dusk.pal'] = duskEdited;
    add('sprite.png', 'sprite.png', readFileSync(sprite));
    add('harbour.yuv', 'harbour.yuv', readFileSync(harbourArray));
    add('dusk.pal (2)', 'dusk.pal', edited);
    expect(Object.keys(files).sort()).toEqual(Object.keys(expected).sort());
    for (const [name, bytes] of Object.entries(expected)) expect(files[name].equals(bytes), name).toBe(true);
    expect(basename(sprite)).toBe('sprite.png');
});

test('the whole window is the drop target', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['x'], 'a.pal'));
        document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    const overlay = page.locator('.drop-overlay');
    await expect(overlay).toBeVisible();
    expect(await overlay.boundingBox()).toEqual({ x: 0, y: 0, width: 1280, height: 900 });
    await page.evaluate(() => document.body.dispatchEvent(new DragEvent('dragleave', { bubbles: true, relatedTarget: null })));
    await expect(overlay).toBeHidden();
});

test('at 320 px every control is at least 24 by 24 px', async ({ page, pageURL }) => {
    await page.setViewportSize({ width: 320, height: 640 });
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk, sprite]);
    const region = await settled(page, 'dusk.pal');
    await settled(page, 'sprite.png');
    await cell(region, 8).click();
    await region.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
    await expect(region.getByRole('button', { name: 'Discard' })).toBeVisible();
    const small = await page.evaluate(() => [...document.querySelectorAll('button, input, a, summary, [role=img].cell')]
        .filter((node) => node.getClientRects().length && !node.closest('[hidden]') && node.id !== 'open-files')
        .map((node) => ({ node, box: node.getBoundingClientRect() }))
        .filter(({ box }) => box.width < 24 || box.height < 24)
        .map(({ node, box }) => `${node.tagName} ${node.getAttribute('aria-label') || node.textContent}: ${box.width.toFixed(1)} x ${box.height.toFixed(1)}`));
    expect(small).toEqual([]);
    expect(await page.evaluate(() => document.scrollingElement.scrollWidth)).toBeLessThanOrEqual(320);
});

test('on a phone everything fits or shows that it scrolls, and the slider spans its image', async ({ page, pageURL }) => {
    for (const width of [320, 390]) {
        await test.step(`${width} px`, async () => {
            await page.setViewportSize({ width, height: 800 });
            await openPage(page, pageURL);
            await chooseFiles(page, [dusk, sprite]);
            const region = await settled(page, 'dusk.pal');
            await settled(page, 'sprite.png');
            await region.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
            await expect(region.getByRole('button', { name: 'Discard' })).toBeVisible();
            expect(await page.evaluate(() => document.scrollingElement.scrollWidth)).toBeLessThanOrEqual(width);
            // Every box wider inside than out is marked as scrolling on the
            // side where more of it lies.
            await expect.poll(() => page.evaluate(() => [...document.querySelectorAll('#files *')]
                .filter((node) => node.getClientRects().length && node.scrollWidth > node.clientWidth + 1 &&
                    /auto|scroll/.test(getComputedStyle(node).overflowX))
                .filter((node) => !node.closest('.scroll-cue')?.hasAttribute('data-more-after'))
                .map((node) => node.className))).toEqual([]);
            // A 256 px image is shown over a slider as wide as it.
            await chooseFiles(page, [{ name: 'wide.png', buffer: slowPng(256) }]);
            const wide = await settled(page, 'wide.png');
            await expect(wide.locator('.images')).toHaveAttribute('data-layout', 'slider');
            const canvas = await wide.locator('.overlay canvas').first().boundingBox();
            const slider = await wide.getByRole('slider').boundingBox();
            expect(Math.abs(slider.width - canvas.width)).toBeLessThanOrEqual(1);
            expect(Math.abs(slider.x - canvas.x)).toBeLessThanOrEqual(1);
        });
    }
});

test('cells are named with their colour and merges; the legend says what the halves are and what dE00 means', async ({ page, pageURL }) => {
    // dusk.pal with colour 1 moved next to colour 0, where the two share an entry.
    const merged = Buffer.from(readFileSync(dusk, 'latin1').replace('\r\n29 22 56\r\n', '\r\n1 0 1\r\n'), 'latin1');
    const report = native('dusk.pal', merged).report;
    expect(report, 'the two colours merge natively').toContain('colours 0, 1 become');
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'dusk.pal', buffer: merged }, harbourArray]);
    const region = await settled(page, 'dusk.pal');
    await expect(cell(region, 0)).toHaveAccessibleName('colour 0, 0 0 0, merged with 1');
    await expect(cell(region, 1)).toHaveAccessibleName('colour 1, 1 0 1, merged with 0');
    await expect(cell(region, 2)).toHaveAccessibleName('colour 2, 52 38 92');
    await expect(region.locator('.sheet-figure figcaption')).toHaveText(
        'Top half of each cell: your colour. Bottom half: the colour the console shows. Choose a cell to edit its colour.');
    await expect(region.locator('.summary .legend')).toHaveText(
        'dE00 is how far the console\'s colour is from yours: below 1 it is hard to see, above 5 plain to see.');
    const array = await settled(page, 'harbour.yuv');
    await expect(array.locator('.sheet-figure figcaption')).toHaveText('Each cell: the colour the console shows for that entry.');
    await expect(array.getByRole('img', { name: /^entry 0, 0x/ })).toHaveCount(1);
    // A colour that joins a merge renames every colour of it, in the sheet
    // and in the table, though their own rows are otherwise the same.
    await cell(region, 2).click();
    await region.getByLabel('hex', { exact: true }).fill('#000000');
    await expect(cell(region, 0)).toHaveAccessibleName('colour 0, 0 0 0, merged with 1, 2');
    await expect(region.locator('tbody tr').nth(0)).toHaveAttribute('title', 'merged with 1, 2');
    await expect(region.locator('tbody tr').nth(1)).toHaveAttribute('title', 'merged with 0, 2');
});
