// No lost work and no lost place: Close and leaving the page ask first when
// edits would be lost, a newly opened file is announced, the overview lists
// every file with a link to it, Close all, long tables fold, and the keyboard
// focus never falls back to the page's body.
import { join } from 'node:path';
import { cell, chooseFiles, download, expect, native, openPage, repo, section, settled, test } from './fixtures.mjs';
import { readFileSync } from 'node:fs';

const dusk = join(repo, 'examples/dusk.pal');
const harbour = join(repo, 'examples/harbour.pal');
const primer = join(repo, 'tests/e2e/cases/wild-primer/in/primer.pal');

async function editDusk(page) {
    const region = await settled(page, 'dusk.pal');
    await cell(region, 0).click();
    await region.getByLabel('blue', { exact: true }).fill('255');
    await expect(region.locator('tbody tr').first()).toContainText('0 0 255');
    return region;
}

test('Close asks before edits not downloaded are lost; a downloaded edit closes at once', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await editDusk(page);
    const asked = [];
    page.once('dialog', (dialog) => { asked.push(dialog.message()); dialog.dismiss(); });
    await region.getByRole('button', { name: 'Close dusk.pal' }).click();
    expect(asked).toEqual(['dusk.pal has changes not downloaded. Close it and lose them?']);
    await expect(section(page, 'dusk.pal')).toHaveCount(1);

    await download(region, 'dusk.pal');
    await region.getByRole('button', { name: 'Close dusk.pal' }).click();
    await expect(section(page, 'dusk.pal')).toHaveCount(0);
});

test('leaving the page with edits not downloaded asks first', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    await editDusk(page);
    const dialog = new Promise((resolve) => page.once('dialog', (d) => { resolve(d.type()); d.accept(); }));
    const closed = new Promise((resolve) => page.once('close', resolve));
    await page.close({ runBeforeUnload: true });
    expect(await dialog).toBe('beforeunload');
    await closed;
});

test('a new file is announced, and the overview lists every file with its state and a link to it', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    const live = page.locator('#announce');
    await expect(live).toHaveAttribute('aria-live', 'polite');
    await chooseFiles(page, [dusk]);
    await settled(page, 'dusk.pal');
    const summary = native('dusk.pal', readFileSync(dusk)).report.split('\n').find((line) => line.startsWith('dusk.pal: '));
    await expect(live).toHaveText(`dusk.pal opened: ${summary.slice('dusk.pal: '.length)}`);

    await chooseFiles(page, [primer, harbour]);
    await settled(page, 'primer.pal');
    await settled(page, 'harbour.pal');
    await expect(live).toHaveText('2 files opened, 1 with a problem');

    const overview = page.getByRole('navigation', { name: 'Open files' });
    const items = overview.getByRole('listitem');
    await expect(items).toHaveCount(3);
    await expect(items.nth(0)).toHaveText(`dusk.pal: ${summary.slice('dusk.pal: '.length)}`);
    await expect(items.nth(1)).toHaveText('primer.pal: 8 colours; tonemill takes 16 or 256');
    await expect(items.nth(2)).toContainText('harbour.pal: 256 colours');
    // Each link leads to its section.
    for (const [i, name] of ['dusk.pal', 'primer.pal', 'harbour.pal'].entries()) {
        const href = await items.nth(i).getByRole('link').getAttribute('href');
        expect(await section(page, name).getAttribute('id')).toBe(href.slice(1));
    }
    await items.nth(2).getByRole('link').click();
    await expect(section(page, 'harbour.pal')).toBeInViewport();

    await editDusk(page);
    await expect(items.nth(0)).toContainText('(edited, not downloaded)');
});

test('Close all asks when edits would be lost, then closes every file', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk, primer]);
    await settled(page, 'primer.pal');
    await editDusk(page);
    page.once('dialog', (dialog) => dialog.dismiss());
    await page.getByRole('button', { name: 'Close all' }).click();
    await expect(page.locator('section.file')).toHaveCount(2);
    page.once('dialog', (dialog) => dialog.accept());
    await page.getByRole('button', { name: 'Close all' }).click();
    await expect(page.locator('section.file')).toHaveCount(0);
    await expect(page.getByRole('navigation', { name: 'Open files' })).toBeHidden();
    await expect(page.getByLabel('Open palettes, array files or images')).toBeFocused();
});

test('a long table folds, a short one does not', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk, harbour]);
    const long = await settled(page, 'harbour.pal');
    const short = await settled(page, 'dusk.pal');
    await expect(long.getByRole('table')).toBeHidden();
    await expect(short.getByRole('table')).toBeVisible();
    expect(await page.evaluate(() => document.scrollingElement.scrollHeight)).toBeLessThan(4000);
    await long.getByText('Table of all 256 colours').click();
    await expect(long.getByRole('table')).toBeVisible();
});

test('the focus never falls to the page\'s body: the last Undo, Discard, Apply', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await editDusk(page);
    const undo = region.getByRole('button', { name: 'Undo', exact: true });
    await undo.focus();
    await page.keyboard.press('Enter');
    await expect(undo).toBeDisabled();
    await expect(region.getByRole('button', { name: 'Fit to the hardware', exact: true })).toBeFocused();

    await page.keyboard.press('Enter');
    await expect(region.getByRole('heading', { name: 'Fit', exact: true })).toBeFocused();
    await region.getByRole('button', { name: 'Discard' }).focus();
    await page.keyboard.press('Enter');
    await expect(region.getByRole('button', { name: 'Fit to the hardware', exact: true })).toBeFocused();
    await page.keyboard.press('Enter');
    await region.getByRole('button', { name: 'Apply' }).focus();
    await page.keyboard.press('Enter');
    await expect(undo).toBeFocused();
    expect(await page.evaluate(() => document.activeElement === document.body)).toBe(false);
});
