// A hundred palettes opened at once: a section each, in the order chosen,
// each with the native preview's summary line.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chooseFiles, expect, openPage, sectionNames, test, tonemillPreview } from './fixtures.mjs';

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
