// The colour editor as an artist meets it: a field takes only a whole number
// from 0 to 255 and says so otherwise, a hex field, the entry, encoded colour
// and dE00 of the colour shown as it changes, the text selected on focus, the
// cell being edited marked, and a colour read outside 0..255 shown as read.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
    cell, chooseFiles, download, expect, native, openPage, pageRows, repo, settled, tableRows, test,
} from './fixtures.mjs';

const dusk = join(repo, 'examples/dusk.pal');

function palette(colours) {
    return Buffer.from(['JASC-PAL', '0100', String(colours.length), ...colours.map((c) => c.join(' ')), ''].join('\r\n'));
}

// The colour column of a table row, "255 240 200".
const colourOf = (region, index) => region.locator('tbody tr').nth(index).locator('td').nth(1);

test('a field takes only a whole number from 0 to 255; anything else is marked, changes nothing, and is put back', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await cell(region, 8).click();
    const red = region.getByLabel('red', { exact: true });
    await expect(colourOf(region, 8)).toHaveText('255 240 200');

    for (const typed of ['256', '1e3', '12.5', '', 'red', '-1', '0x10']) {
        await test.step(`"${typed}"`, async () => {
            await red.fill(typed);
            await expect(red).toHaveAttribute('aria-invalid', 'true');
            await expect(region.locator('.editor .field-note')).toHaveText('red: a whole number from 0 to 255');
            await expect(red).toHaveAccessibleDescription('red: a whole number from 0 to 255');
            await page.waitForTimeout(100);
            await expect(colourOf(region, 8)).toHaveText('255 240 200');
            await expect(region.getByRole('button', { name: 'Undo', exact: true })).toBeDisabled();
        });
    }
    // Escape puts back the value in force, and so does leaving the field.
    await red.press('Escape');
    await expect(red).toHaveValue('255');
    await expect(red).not.toHaveAttribute('aria-invalid');
    await red.fill('300');
    await red.press('Tab');
    await expect(red).toHaveValue('255');
    await expect(region.locator('.editor .field-note')).toBeHidden();

    // A good number is taken at once, and is what the download holds.
    await red.fill('12');
    await expect(colourOf(region, 8)).toHaveText('12 240 200');
    const saved = (await download(region, 'dusk.pal')).toString('latin1').split('\r\n');
    expect(saved[3 + 8]).toBe('12 240 200');
});

test('the hex field, the entry, encoded colour and dE00 shown live, and the text selected on focus', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await cell(region, 8).click();
    const hex = region.getByLabel('hex', { exact: true });
    await expect(hex).toHaveValue('#FFF0C8');

    // What the editor says of colour 8 is the native table's row.
    const shows = async (colours, index) => {
        const row = tableRows(native('dusk.pal', palette(colours)).report)[index].split(' ');
        const info = region.locator('.editor-info');
        await expect(info).toContainText(`Entry ${row[4]}`);
        await expect(info).toContainText(`console shows ${row.slice(5, 8).join(' ')}`);
        await expect(info).toContainText(`dE00 ${row[8]}`);
    };
    const colours = readFileSync(dusk, 'latin1').split('\r\n').slice(3, 19).map((line) => line.split(' ').map(Number));
    await shows(colours, 8);

    await hex.fill('#102030');
    await expect(colourOf(region, 8)).toHaveText('16 32 48');
    colours[8] = [16, 32, 48];
    await shows(colours, 8);
    await expect(region.getByLabel('red', { exact: true })).toHaveValue('16');
    await hex.fill('#12345');
    await expect(hex).toHaveAttribute('aria-invalid', 'true');
    await expect(region.locator('.editor .field-note')).toContainText('hex');
    await hex.press('Escape');
    await expect(hex).toHaveValue('#102030');

    // Focus selects the text, by keyboard or by a click: typing replaces it.
    await region.getByLabel('green', { exact: true }).focus();
    await page.keyboard.type('7');
    await expect(region.getByLabel('green', { exact: true })).toHaveValue('7');
    await expect(colourOf(region, 8)).toHaveText('16 7 48');
    await region.getByLabel('blue', { exact: true }).click();
    await page.keyboard.type('9');
    await expect(region.getByLabel('blue', { exact: true })).toHaveValue('9');
    await expect(colourOf(region, 8)).toHaveText('16 7 9');
});

test('the cell being edited stays marked when the pointer leaves it', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await cell(region, 8).click();
    await page.mouse.move(0, 0);
    await region.getByLabel('blue', { exact: true }).focus();
    await expect(cell(region, 8)).toHaveAttribute('aria-current', 'true');
    await expect(cell(region, 8)).toHaveCSS('outline-style', 'solid');
    await expect(cell(region, 7)).toHaveCSS('outline-style', 'none');
    await cell(region, 3).click();
    await expect(cell(region, 8)).not.toHaveAttribute('aria-current');
    await expect(cell(region, 3)).toHaveAttribute('aria-current', 'true');
});

test('a colour read outside 0..255 is shown as read, and the first edit brings it into range', async ({ page, pageURL }) => {
    const colours = [[-5, 300, 1000], ...Array.from({ length: 15 }, (_, i) => [i, i, i])];
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'odd.pal', buffer: palette(colours) }]);
    const region = await settled(page, 'odd.pal');
    await cell(region, 0).click();
    await expect(region.getByLabel('red', { exact: true })).toHaveValue('-5');
    await expect(region.getByLabel('green', { exact: true })).toHaveValue('300');
    await expect(region.getByLabel('blue', { exact: true })).toHaveValue('1000');
    await expect(region.locator('.out-of-range')).toContainText('Read as -5 300 1000, outside 0 to 255');
    for (const name of ['red', 'green', 'blue']) await expect(region.getByLabel(name, { exact: true })).not.toHaveAttribute('aria-invalid');

    // One field changed: the others come into range with it.
    await region.getByLabel('green', { exact: true }).fill('200');
    await expect(colourOf(region, 0)).toHaveText('0 200 255');
    await expect(region.locator('.out-of-range')).toBeHidden();
    const expected = tableRows(native('odd.pal', palette([[0, 200, 255], ...colours.slice(1)])).report);
    await expect.poll(async () => (await pageRows(region))[0]).toBe(expected[0]);
});
