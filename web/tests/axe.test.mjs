// axe-core, from npm at the version web/package-lock.json pins, run inside
// the page: no violation on the empty page, with six files of every kind open
// (the editor and a fit among them), and at a phone's width, in light and in
// dark.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { cell, chooseFiles, expect, openPage, repo, settled, test } from './fixtures.mjs';

const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const six = [
    join(repo, 'examples/dusk.pal'),
    join(repo, 'examples/harbour.pal'),
    join(repo, 'examples/harbour.yuv'),
    join(repo, 'tests/preview/fixtures/sprite.png'),
    join(repo, 'tests/e2e/cases/wild-primer/in/primer.pal'),
    { name: 'empty.pal', buffer: Buffer.alloc(0) },
];

// The violations axe finds, each as its rule and the elements it names.
async function violations(page) {
    await page.addScriptTag({ path: axePath });
    const found = await page.evaluate(async () => (await axe.run(document, { resultTypes: ['violations'] })).violations);
    return found.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

async function openSix(page) {
    await chooseFiles(page, six);
    for (const name of ['dusk.pal', 'harbour.pal', 'harbour.yuv', 'sprite.png', 'primer.pal', 'empty.pal']) await settled(page, name);
    const dusk = await settled(page, 'dusk.pal');
    await cell(dusk, 8).click();
    await dusk.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
    await expect(dusk.getByRole('button', { name: 'Discard' })).toBeVisible();
    // An out-of-range field too, with its message.
    await dusk.getByLabel('red', { exact: true }).fill('300');
    await expect(dusk.getByLabel('red', { exact: true })).toHaveAttribute('aria-invalid', 'true');
}

for (const colorScheme of ['light', 'dark']) {
    test.describe(`in ${colorScheme}`, () => {
        test.use({ colorScheme });

        test('the empty page', async ({ page, pageURL }) => {
            await openPage(page, pageURL);
            expect(await violations(page)).toEqual([]);
        });

        test('six files of every kind, the editor and a fit open', async ({ page, pageURL }) => {
            await openPage(page, pageURL);
            await openSix(page);
            expect(await violations(page)).toEqual([]);
        });

        test('at a phone\'s width, 320 px', async ({ page, pageURL }) => {
            await page.setViewportSize({ width: 320, height: 640 });
            await openPage(page, pageURL);
            await openSix(page);
            expect(await violations(page)).toEqual([]);
        });
    });
}
