// A hundred palettes opened at once: a section each, in the order chosen,
// each with the native preview's summary line; and many sections scrolled
// through, never blank.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chooseFiles, expect, openPage, repo, sectionNames, test, tonemillPreview } from './fixtures.mjs';

test('100 palettes at once', async ({ page, pageURL }) => {
    // Sixteen colours each, the first grey level and the second red level
    // telling them apart; names in an order that sorting would change.
    const palettes = Array.from({ length: 100 }, (_, i) => {
        const colours = [`${i} ${i} ${i}`, `${255 - i} 0 0`, ...Array.from({ length: 14 }, (_, j) => `${j * 18} ${i * 2} 90`)];
        return { name: `${(i * 37) % 100}-sky.pal`, buffer: Buffer.from(['JASC-PAL', '0100', '16', ...colours, ''].join('\r\n')) };
    });
    const folder = mkdtempSync(join(tmpdir(), 'tonemill-many-'));
    let summaries;
    try {
        for (const { name, buffer } of palettes) writeFileSync(join(folder, name), buffer);
        const run = spawnSync(tonemillPreview, ['-q', '-o', 'out', ...palettes.map((p) => p.name)], { cwd: folder, encoding: 'utf8' });
        expect(run.status, run.stderr).toBe(0);
        summaries = palettes.map(({ name }) => run.stdout.split('\n').find((line) => line.startsWith(`${name}: `)));
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }

    await openPage(page, pageURL);
    await chooseFiles(page, palettes);
    await expect(page.locator('section[data-state="done"]')).toHaveCount(100, { timeout: 60_000 });
    expect(await sectionNames(page)).toEqual(palettes.map((p) => p.name));
    await expect(page.locator('section .summary-line')).toHaveText(summaries);
});

test('a window scrolled down at once shows the sections it brings into view drawn, never blank', async ({ page, pageURL }) => {
    // Whether the browser skips drawing each section (content-visibility),
    // as it last said.
    await page.addInitScript(() => {
        window.skipped = new Map();
        document.addEventListener('contentvisibilityautostatechange', (event) => window.skipped.set(event.target, event.skipped), true);
    });
    await openPage(page, pageURL);
    // Short sections, many to a window: palettes and files refused in turn.
    const dusk = readFileSync(join(repo, 'examples/dusk.pal'));
    await chooseFiles(page, Array.from({ length: 60 }, (_, i) => (i % 4 ? { name: `${i}-notes.pal`, buffer: Buffer.from('shopping list\n') } :
        { name: `${i}-dusk.pal`, buffer: dusk })));
    await expect(page.locator('section[data-state]')).toHaveCount(60);
    for (let step = 0; step < 5; step++) {
        // Two frames to settle where the page is; then the sections that a
        // jump brings into view, looked at before the page draws again.
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const blank = await page.evaluate(() => {
            window.scrollBy(0, window.innerHeight);
            return [...document.querySelectorAll('section.file')].filter((section) => {
                const box = section.getBoundingClientRect();
                return box.bottom > 0 && box.top < window.innerHeight && window.skipped.get(section) !== false &&
                    getComputedStyle(section).contentVisibility === 'auto';
            }).map((section) => section.querySelector('h2').textContent);
        });
        expect(blank, `after ${step + 1} windows down`).toEqual([]);
    }
});
