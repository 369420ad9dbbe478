// Never frozen: the module works in a worker made from the page's own text,
// long work shows its progress and can be cancelled, an edit changes only
// what it changed, and a browser without WebAssembly is told so at once.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { cell, chooseFiles, expect, openPage, repo, section, settled, test } from './fixtures.mjs';
import { slowPng } from './png-bytes.mjs';

const dusk = join(repo, 'examples/dusk.pal');

test('the module runs in a worker from the page\'s own text, never on the page', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    expect(await page.evaluate(() => typeof createTonemill)).toBe('undefined');
    expect(await page.locator('script#tonemill-worker').getAttribute('type')).toBe('text/plain');
    expect(page.workers()).toHaveLength(1);
    expect(await page.workers()[0].evaluate(() => typeof createTonemill)).toBe('function');
    expect(page.workers()[0].url()).toMatch(/^blob:/);
});

test('long work shows its progress, and Cancel stops it and leaves the page working', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'big.png', buffer: slowPng(3000) }]);
    const progress = page.locator('#work');
    await expect(progress).toBeVisible();
    await expect(progress).toContainText('Opening big.png…');
    await expect(progress.getByRole('progressbar')).toBeVisible();
    await progress.getByRole('button', { name: 'Cancel' }).click();
    const big = await settled(page, 'big.png');
    await expect(big.locator('.error')).toHaveText('Cancelled: big.png was not opened.');
    await expect(page.locator('#status')).toHaveText('Cancelled: big.png was not opened.');
    await expect(progress).toBeHidden();
    // A fresh worker takes the next file.
    await chooseFiles(page, [dusk]);
    await expect(await settled(page, 'dusk.pal')).toHaveAttribute('data-state', 'done');
    await expect.poll(() => page.workers().length).toBe(1);
});

test('progress and Cancel stay in view wherever the page is scrolled', async ({ page, pageURL }) => {
    await page.setViewportSize({ width: 390, height: 700 });
    await openPage(page, pageURL);
    await chooseFiles(page, Array.from({ length: 6 }, (_, i) => ({ name: `dusk-${i}.pal`, buffer: readFileSync(dusk) })));
    await settled(page, 'dusk-5.pal');
    await page.evaluate(() => window.scrollTo(0, document.scrollingElement.scrollHeight));
    const scrolled = await page.evaluate(() => window.scrollY);
    expect(scrolled).toBeGreaterThan(1000);
    // Chosen without moving the page: the file chooser is far above.
    await page.locator('#open-files').setInputFiles([{ name: 'big.png', mimeType: 'image/png', buffer: slowPng(3000) }]);
    const progress = page.locator('#work');
    await expect(progress).toBeVisible();
    await expect(progress).toBeInViewport({ ratio: 1 });
    await expect(progress.getByRole('button', { name: 'Cancel' })).toBeInViewport({ ratio: 1 });
    await progress.getByRole('button', { name: 'Cancel' }).click();
    await expect(page.locator('#status')).toHaveText('Cancelled: big.png was not opened.');
});

test('an edit changes only the cells, rows and lines it changed', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [join(repo, 'examples/harbour.pal')]);
    const region = await settled(page, 'harbour.pal');
    await cell(region, 8).click();
    // Every cell of the table and the sheet marked, and each row's text
    // kept; after the edit, every cell is the same element, and only row 8
    // and the lines of colour 8 and its entry read otherwise.
    const before = await region.evaluate((section) => {
        for (const td of section.querySelectorAll('tbody td')) td.dataset.before = 'yes';
        section.querySelector('canvas').dataset.before = 'yes';
        return {
            rows: [...section.querySelectorAll('tbody tr')].map((row) => row.textContent),
            lines: [...section.querySelectorAll('.texts pre')].map((pre) => pre.textContent.split('\n')),
        };
    });
    await region.getByLabel('red', { exact: true }).fill('3');
    await expect(region.locator('tbody tr').nth(8).locator('td').nth(1)).toHaveText(/^3 /);
    await expect(region.locator('.texts pre').first()).toContainText(/^3 /m);
    const after = await region.evaluate((section) => ({
        kept: [...section.querySelectorAll('tbody td')].every((td) => td.dataset.before === 'yes'),
        rows: [...section.querySelectorAll('tbody tr')].map((row) => row.textContent),
        lines: [...section.querySelectorAll('.texts pre')].map((pre) => pre.textContent.split('\n')),
    }));
    expect(after.kept).toBe(true);
    expect(after.rows.map((row, i) => row !== before.rows[i])).toEqual(after.rows.map((row, i) => i === 8));
    // tonemill's echo has colour 8 on its ninth colour line; the array file
    // changes in the line that holds entry 8.
    for (const [i, lines] of after.lines.entries()) {
        expect(lines).toHaveLength(before.lines[i].length);
        expect(lines.filter((line, at) => line !== before.lines[i][at])).toHaveLength(1);
    }
    expect(await region.locator('canvas').first().getAttribute('data-before')).toBe('yes');
    await expect(region.getByLabel('red', { exact: true })).toBeFocused();
});

for (const where of ['page', 'worker']) {
    test(`without WebAssembly (in the ${where}), the page says so at once and names the likely cause`, async ({ page, pageURL }) => {
        if (where === 'page') {
            await page.addInitScript(() => { delete window.WebAssembly; });
        } else {
            // The worker's script, made as a Blob, starts by removing it.
            await page.addInitScript(() => {
                const PageBlob = Blob;
                window.Blob = class extends PageBlob {
                    constructor(parts, options) {
                        super(options && options.type === 'text/javascript' ? ['delete self.WebAssembly;\n', ...parts] : parts, options);
                    }
                };
            });
        }
        await page.goto(pageURL);
        const status = page.getByRole('status');
        await expect(status).toContainText('WebAssembly');
        await expect(status).toContainText('Lockdown Mode');
        // A file chosen all the same says the same, and nothing waits forever.
        await chooseFiles(page, [dusk]);
        const region = await settled(page, 'dusk.pal');
        await expect(region.locator('.error')).toContainText('WebAssembly');
        await expect(section(page, 'dusk.pal').locator('.wait')).toHaveCount(0);
    });
}
