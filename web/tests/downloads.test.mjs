// Every file the page offers is the native programs' file, byte for byte, and
// every line of text it shows is theirs: the example palettes, the palettes
// from the wild and every odd or rejected palette of tonemill's end-to-end
// cases, an array file and the sprite image, all opened at once.
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import {
    chooseFiles, download, downloadInputs as inputs, expect, native, offered, openPage, pageRows, sectionNames, settled,
    tableRows, test,
} from './fixtures.mjs';

test('every download and every line of text is the native programs\'', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, inputs);
    const names = inputs.map((input) => basename(input));
    await expect(page.locator('section.file')).toHaveCount(inputs.length);
    expect(await sectionNames(page)).toEqual(names);

    for (const input of inputs) {
        const name = basename(input);
        await test.step(name, async () => {
            const expected = native(name, readFileSync(input));
            const region = await settled(page, name);
            const outputs = expected.status === 0 ? { ...expected.previewFiles } : {};
            const converted = expected.console.endsWith('TONEMILL conversion was successful\r\n');
            if (converted) Object.assign(outputs, expected.converterFiles);
            expect(await offered(region)).toEqual(Object.keys(outputs).sort());
            for (const [file, bytes] of Object.entries(outputs)) {
                expect((await download(region, file)).equals(bytes), `${file} is the native file`).toBe(true);
            }

            // What tonemill prints, for whatever it reads as a palette.
            const printed = region.getByLabel('tonemill output', { exact: true });
            if (/\.(yuv|png)$/.test(name)) {
                await expect(printed).toHaveCount(0);
            } else {
                expect(await printed.textContent()).toBe(expected.console);
            }
            for (const [file, bytes] of Object.entries(converted ? expected.converterFiles : {})) {
                expect(await region.getByLabel(`array file ${file}`).textContent()).toBe(bytes.toString('utf8'));
            }
            if (!converted && !/\.(yuv|png)$/.test(name)) {
                const closing = expected.console.trimEnd().split('\r\n').pop();
                await expect(region.locator('.error')).toContainText(`tonemill: ${closing}`);
            }

            if (expected.status !== 0) {
                const reason = expected.error.trimEnd().replace(`tonemill-preview: ${name}: `, '');
                await expect(region.locator('.error')).toContainText(`tonemill-preview: ${reason}`);
                return;
            }
            // The table, the summary and the merge lines, as tonemill-preview prints them.
            expect(await pageRows(region)).toEqual(tableRows(expected.report));
            const lines = expected.report.trimEnd().split('\n');
            const summaryAt = lines.findIndex((line) => line.startsWith(`${name}: `));
            await expect(region.locator('.summary-line')).toHaveText(lines[summaryAt]);
            const merges = lines.slice(summaryAt + 1);
            if (merges.length) await expect(region.getByRole('list', { name: 'merged colours' }).getByRole('listitem')).toHaveText(merges);
            else await expect(region.getByRole('list', { name: 'merged colours' })).toHaveCount(0);
        });
    }
});
