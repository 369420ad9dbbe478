// What a fit keeps: the Keep field takes the list --keep takes, read by the
// module; the Keep boxes are one tab stop; a fit shown for another list is
// marked out of date and cannot be applied; the fit's own button is Discard,
// and its report a table of the native fit's rows.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chooseFiles, expect, native, nativeFits, openPage, repo, settled, test } from './fixtures.mjs';

const dusk = join(repo, 'examples/dusk.pal');

// The Keep boxes only, not the other choices of the section.
const keepBoxes = (region) => region.getByRole('checkbox', { name: /^Keep colour \d+$/ });
const checked = (region) => keepBoxes(region).evaluateAll((boxes) =>
    boxes.flatMap((box, i) => (box.checked ? [i] : [])));

test('the Keep field and the boxes follow each other; a list the preview would refuse is marked and put back', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    const keep = region.getByLabel('Keep', { exact: true });

    await keep.fill('0, 2-4');
    await expect.poll(() => checked(region)).toEqual([0, 2, 3, 4]);
    for (const [typed, says] of [['0,16', 'no colour 16: the last is 15'], ['0;2', 'write colour numbers and ranges, such as 0,16,32-35'],
        ['4-2', 'write colour numbers and ranges, such as 0,16,32-35']]) {
        await keep.fill(typed);
        await expect(keep).toHaveAttribute('aria-invalid', 'true');
        await expect(keep).toHaveAccessibleDescription(says);
        expect(await checked(region)).toEqual([0, 2, 3, 4]);
    }
    await keep.press('Escape');
    await expect(keep).toHaveValue('0,2-4');
    await expect(keep).not.toHaveAttribute('aria-invalid');

    await region.getByRole('checkbox', { name: 'Keep colour 8', exact: true }).check();
    await expect(keep).toHaveValue('0,2-4,8');
    await region.getByRole('checkbox', { name: 'Keep colour 0', exact: true }).uncheck();
    await expect(keep).toHaveValue('2-4,8');
});

test('the Keep boxes are one tab stop, the arrow keys moving between them', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [join(repo, 'examples/harbour.pal')]);
    const region = await settled(page, 'harbour.pal');
    await region.getByText('Table of all 256 colours').click();
    expect(await keepBoxes(region).evaluateAll((boxes) => boxes.filter((box) => box.tabIndex === 0).length)).toBe(1);
    await region.getByRole('checkbox', { name: 'Keep colour 0', exact: true }).focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await expect(region.getByRole('checkbox', { name: 'Keep colour 2', exact: true })).toBeFocused();
    await page.keyboard.press('Space');
    await expect(region.getByLabel('Keep', { exact: true })).toHaveValue('2');
    await page.keyboard.press('End');
    await expect(region.getByRole('checkbox', { name: 'Keep colour 255', exact: true })).toBeFocused();
    // Tab leaves the table at once; Shift+Tab comes back to the box last on.
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement.type)).not.toBe('checkbox');
    await page.keyboard.press('Shift+Tab');
    await expect(region.getByRole('checkbox', { name: 'Keep colour 255', exact: true })).toBeFocused();
});

test('a fit goes out of date when what is kept changes; Discard; the report is the native fit\'s rows', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [dusk]);
    const region = await settled(page, 'dusk.pal');
    await region.getByLabel('Keep', { exact: true }).fill('0,1');
    await expect.poll(() => checked(region)).toEqual([0, 1]);
    await region.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
    await expect(region.getByRole('heading', { name: 'Fit, colours 0, 1 kept' })).toBeVisible();
    const apply = region.getByRole('button', { name: 'Apply' });
    await expect(apply).toBeEnabled();
    // One Undo (the section's); the fit's own button is Discard.
    await expect(region.getByRole('button', { name: /Undo/ })).toHaveCount(1);
    await expect(region.getByRole('button', { name: 'Discard' })).toBeVisible();

    // The report: the rows the native fit lists, as a table.
    const rows = await region.locator('.fit-table tbody tr.changed').evaluateAll((trs) =>
        trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent.trim()).join(' ')));
    if (nativeFits()) {
        const report = native('dusk.pal', readFileSync(dusk), ['--fit', '--keep', '0,1']).report.split('\n');
        const start = report.findIndex((line) => line.startsWith('index  colour       fitted'));
        const expected = [];
        for (const line of report.slice(start + 1)) {
            if (!/^\s*\d+\s/.test(line)) break;
            expected.push(line.trim().replace(' -> ', ' ').split(/\s+/).join(' '));
        }
        expect(rows).toEqual(expected);
    }

    await region.getByRole('checkbox', { name: 'Keep colour 1', exact: true }).uncheck();
    await expect(region.locator('.stale')).toHaveText('Out of date: what is kept has changed since. Fit again to apply it.');
    await expect(apply).toBeDisabled();
    await region.getByRole('button', { name: 'Fit to the hardware', exact: true }).click();
    await expect(region.getByRole('heading', { name: 'Fit, colours 0 kept' })).toBeVisible();
    await expect(region.getByRole('button', { name: 'Apply' })).toBeEnabled();
    await region.getByRole('button', { name: 'Discard' }).click();
    await expect(region.getByRole('heading', { name: /^Fit/ })).toHaveCount(0);
});
