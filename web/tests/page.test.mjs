// The page as a person meets it: what it says at the top, the keyboard, the
// narrowest and widest screens, the dark scheme, a section closed, and the
// screenshot the README shows.
import { join } from 'node:path';
import { cell as cellOf, chooseFiles, expect, openPage, repo, section, settled, test } from './fixtures.mjs';

const dusk = join(repo, 'examples/dusk.pal');
const sprite = join(repo, 'tests/preview/fixtures/sprite.png');

test('one line at the top says what the page does and that files stay on the computer', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await expect(page.locator('header .about')).toContainText('never leave this computer');
    await expect(page.getByText('Open palettes, array files or images', { exact: true })).toBeVisible();
});

test('everything is reached and worked by the keyboard, with the focus visible', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await page.keyboard.press('Tab');
    await expect(page.getByLabel('Open palettes, array files or images')).toBeFocused();
    await expect(page.locator('.open-label')).toHaveCSS('outline-style', 'solid');
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');

    // The overview first: the file's link, Download all, Close all.
    await page.keyboard.press('Tab');
    await expect(page.getByRole('navigation').getByRole('link', { name: 'dusk.pal' })).toBeFocused();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await expect(page.getByRole('button', { name: 'Close all' })).toBeFocused();
    await page.keyboard.press('Tab');
    await expect(region.getByRole('button', { name: 'Close dusk.pal' })).toBeFocused();
    await page.keyboard.press('Tab');
    const cell = cellOf(region, 0);
    await expect(cell).toBeFocused();
    await expect(cell).toHaveCSS('outline-style', 'solid');
    // The arrows move between the cells (the sheet is one row: down stays
    // put), End goes to the last; Tab leaves the sheet for the next control
    // (Undo is disabled: the Keep list, then Fit), Shift+Tab comes back to the
    // cell last on.
    await page.keyboard.press('ArrowDown');
    await expect(cell).toBeFocused();
    await page.keyboard.press('End');
    await expect(cellOf(region, 15)).toBeFocused();
    await page.keyboard.press('Tab');
    await expect(region.getByLabel('Keep', { exact: true })).toBeFocused();
    await page.keyboard.press('Tab');
    await expect(region.getByRole('button', { name: 'Fit to the hardware', exact: true })).toBeFocused();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await expect(cellOf(region, 15)).toBeFocused();
    await page.keyboard.press('Home');
    await expect(cell).toBeFocused();
    // Into the editor by Enter, a new blue typed, Undo reached by Tab.
    await page.keyboard.press('Enter');
    await expect(region.getByLabel('red', { exact: true })).toBeFocused();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await expect(region.getByLabel('blue', { exact: true })).toBeFocused();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('255');
    await expect(region.locator('tbody tr').first()).toContainText('0 0 255');
    await region.getByRole('button', { name: 'Undo', exact: true }).focus();
    await page.keyboard.press('Enter');
    await expect(region.locator('tbody tr').first()).toContainText('0 0 0');
    // Closing by keyboard hands the focus back to the chooser.
    await region.getByRole('button', { name: 'Close dusk.pal' }).focus();
    await page.keyboard.press('Enter');
    await expect(section(page, 'dusk.pal')).toHaveCount(0);
    await expect(page.getByLabel('Open palettes, array files or images')).toBeFocused();
});

for (const [width, height] of [[320, 640], [3840, 2160]]) {
    test(`usable at ${width} px wide, nothing wider than the window`, async ({ page, pageURL }) => {
        await page.setViewportSize({ width, height });
        await openPage(page, pageURL);
        await chooseFiles(page, [dusk, sprite, join(repo, 'examples/harbour.pal')]);
        for (const name of ['dusk.pal', 'sprite.png', 'harbour.pal']) await settled(page, name);
        // The long table unfolded fits, or scrolls sideways inside its own
        // box, which is then no taller than the window, so that its scroll
        // bar is on the screen with the rows it scrolls.
        const harbour = section(page, 'harbour.pal');
        await harbour.getByText('Table of all 256 colours').click();
        const table = harbour.getByRole('table', { name: 'Colours of harbour.pal' });
        await expect(table).toBeVisible();
        const boxes = await table.evaluate((element) => {
            const wrap = element.closest('.table-wrap');
            return { right: wrap.getBoundingClientRect().right, section: wrap.closest('section').getBoundingClientRect().right,
                height: wrap.getBoundingClientRect().height,
                scrolls: wrap.scrollWidth > wrap.clientWidth ? getComputedStyle(wrap).overflowX : 'fits' };
        });
        expect(boxes.right).toBeLessThanOrEqual(boxes.section);
        expect(['fits', 'auto']).toContain(boxes.scrolls);
        if (boxes.scrolls !== 'fits') expect(boxes.height).toBeLessThanOrEqual(height);
        expect(await page.evaluate(() => document.scrollingElement.scrollWidth)).toBeLessThanOrEqual(width);
        // Square pixels: the sheet and the images keep their aspect ratio;
        // the images are scaled by a whole number.
        const sheet = await section(page, 'harbour.pal').getByRole('img', { name: /^swatch sheet/ }).boundingBox();
        expect(Math.abs(sheet.width / sheet.height - 1)).toBeLessThan(0.01);
        const image = await section(page, 'sprite.png').getByRole('img', { name: 'encoded sprite.png' }).evaluate((canvas) =>
            ({ across: canvas.getBoundingClientRect().width, down: canvas.getBoundingClientRect().height, width: canvas.width, height: canvas.height }));
        const factor = image.across / image.width;
        expect(Number.isInteger(factor) && factor >= 1, `scaled by ${factor}`).toBe(true);
        expect(image.down).toBe(image.height * factor);
        await expect(cellOf(section(page, 'dusk.pal'), 15)).toBeVisible();
    });
}

test('light and dark follow the system', async ({ page, pageURL }) => {
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    await page.emulateMedia({ colorScheme: 'light' });
    await openPage(page, pageURL);
    const light = await background();
    await page.emulateMedia({ colorScheme: 'dark' });
    expect(await background()).not.toBe(light);
});

test('nothing moves while the module loads', async ({ page, pageURL }) => {
    await page.goto(pageURL, { waitUntil: 'commit' });
    await page.waitForSelector('#files', { state: 'attached' });
    const before = await page.locator('main').boundingBox();
    await expect(page.getByRole('status')).toHaveText('Ready.');
    expect(await page.locator('main').boundingBox()).toEqual(before);
});

test('the README\'s screenshots: a palette being edited, and an image', async ({ page, pageURL, served }) => {
    test.skip(served, 'taken once, from the page on disk');
    await page.setViewportSize({ width: 1100, height: 900 });
    await page.emulateMedia({ colorScheme: 'light' });
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await cellOf(region, 8).click();
    await page.mouse.move(0, 0);
    await page.screenshot({ path: join(repo, 'docs/tonemill-page.png') });

    await region.getByRole('button', { name: 'Close dusk.pal' }).click();
    await chooseFiles(page, [sprite]);
    const image = await settled(page, 'sprite.png');
    await image.screenshot({ path: join(repo, 'docs/tonemill-image.png') });
});
