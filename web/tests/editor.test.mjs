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

// Types text one key at a time, as an artist does.
async function typeKeys(input, text) {
    await input.press('Control+a');
    await input.press('Delete');
    for (const key of text) await input.press(key);
}

test('an edit of a field is one gesture: a half-typed or invalid value is never kept, however the field is left', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await cell(region, 8).click();
    const red = region.getByLabel('red', { exact: true });
    const note = region.locator('.editor .field-note');
    const undoButton = region.getByRole('button', { name: 'Undo', exact: true });
    await expect(colourOf(region, 8)).toHaveText('255 240 200');

    // How the field is left: every way ends the gesture with the colour from
    // before it, and says what was refused and kept (Escape takes it back
    // without a word).
    const leave = {
        Tab: () => red.press('Tab'),
        Enter: () => red.press('Enter'),
        click: () => region.locator('.summary-line').first().click(),
        Escape: () => red.press('Escape'),
    };
    for (const [typed, how] of [['256', 'Tab'], ['12.5', 'Enter'], ['1e3', 'click'], ['300', 'Escape'], ['-1', 'Tab']]) {
        await test.step(`"${typed}" left by ${how}`, async () => {
            await red.focus();
            await typeKeys(red, typed);
            await expect(red).toHaveAttribute('aria-invalid', 'true');
            await expect(note).toHaveText('red: a whole number from 0 to 255');
            await expect(red).toHaveAccessibleDescription('red: a whole number from 0 to 255');
            // While the field is invalid, the colour shown is the one from before.
            await expect(colourOf(region, 8)).toHaveText('255 240 200');
            await leave[how]();
            await expect(red).toHaveValue('255');
            await expect(red).not.toHaveAttribute('aria-invalid');
            await expect(note).toHaveText(how === 'Escape' ? '' : `red: "${typed}" refused, 255 kept`);
            await expect(colourOf(region, 8)).toHaveText('255 240 200');
            await expect(undoButton).toBeDisabled();
        });
    }
    // Nothing was edited: the palette is offered only as its outputs.
    await expect(region.getByRole('button', { name: 'Download dusk.pal', exact: true })).toHaveCount(0);

    // A valid value shows live as it is typed and is kept; Undo takes back
    // the whole gesture as one step.
    await red.focus();
    await red.press('Control+a');
    await red.press('1');
    await expect(colourOf(region, 8)).toHaveText('1 240 200');
    await red.press('2');
    await expect(colourOf(region, 8)).toHaveText('12 240 200');
    await red.press('Tab');
    await expect(note).toHaveText('');
    expect((await download(region, 'dusk.pal')).toString('latin1').split('\r\n')[3 + 8]).toBe('12 240 200');
    await undoButton.click();
    await expect(colourOf(region, 8)).toHaveText('255 240 200');
    await expect(undoButton).toBeDisabled();

    // Escape takes back a valid gesture too; a second Escape closes the editor.
    await red.focus();
    await typeKeys(red, '40');
    await expect(colourOf(region, 8)).toHaveText('40 240 200');
    await red.press('Escape');
    await expect(colourOf(region, 8)).toHaveText('255 240 200');
    await expect(red).toHaveValue('255');
    await expect(undoButton).toBeDisabled();
    await red.press('Escape');
    await expect(region.locator('.editor')).toHaveCount(0);
    await expect(cell(region, 8)).toBeFocused();
});

test('nothing moves under the pointer as an invalid field is left: the first click on a download takes', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await cell(region, 1).click();
    const green = region.getByLabel('green', { exact: true });
    await green.focus();
    await typeKeys(green, '30');
    await green.press('Enter');
    await typeKeys(green, '999');
    await expect(green).toHaveAttribute('aria-invalid', 'true');
    const button = region.getByRole('button', { name: 'Download dusk.pal', exact: true });
    const box = await button.boundingBox();
    const [saved] = await Promise.all([
        page.waitForEvent('download', { timeout: 5000 }),
        page.mouse.click(box.x + box.width / 2, box.y + box.height / 2),
    ]);
    expect(saved.suggestedFilename()).toBe('dusk.pal');
    expect(readFileSync(await saved.path(), 'latin1').split('\r\n')[3 + 1]).toBe('29 30 56');
    expect(await button.boundingBox()).toEqual(box);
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
    await hex.press('Enter');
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
