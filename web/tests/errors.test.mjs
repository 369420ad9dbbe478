// Each kind of faulty file shows its reason in its own section, with the
// native program's words, and the sections around it keep working.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import zlib from 'node:zlib';
import {
    chooseFiles, download, expect, native, offered, openPage, pageRows, repo, section, settled, tableRows, test,
} from './fixtures.mjs';
import { pngChunk as chunk, pngSignature as signature } from './png-bytes.mjs';

// A PNG whose header chunk claims one pixel but whose data stream is cut off.
function truncatedPng() {
    const header = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
    return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.from([0, 1, 2, 3])).subarray(0, 5))]);
}

// The faulty files, each with what it shows the fault in.
const faulty = [
    { name: 'primer.pal', buffer: readFileSync(join(repo, 'tests/e2e/cases/wild-primer/in/primer.pal')) },  // 8 colours
    { name: 'mac.pal', buffer: readFileSync(join(repo, 'tests/e2e/cases/conv-reject-cr-only/in/mac.pal')) },
    { name: 'notes.txt', buffer: Buffer.from('a shopping list\n') },
    { name: 'empty.pal', buffer: Buffer.alloc(0) },
    { name: 'signature-only.png', buffer: signature },
    { name: 'truncated.png', buffer: truncatedPng() },
    { name: 'faulty.yuv', buffer: Buffer.from('const u16 faulty_pal[] = { 0x88, 0xZZ };\r\n') },
];

test('every fault stays in its section, in the native programs\' words', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    const dusk = join(repo, 'examples/dusk.pal');
    // The good palette between the faulty files, so that a fault on either
    // side of it would show.
    await chooseFiles(page, [...faulty.slice(0, 3), dusk, ...faulty.slice(3)]);
    for (const { name, buffer } of faulty) {
        await test.step(name, async () => {
            const expected = native(name, buffer);
            expect(expected.status, 'the native preview refuses it').toBe(1);
            const reason = expected.error.trimEnd().replace(`tonemill-preview: ${name}: `, '');
            const region = await settled(page, name);
            await expect(region).toHaveAttribute('data-state', 'error');
            await expect(region.locator('.error')).toContainText(`tonemill-preview: ${reason}`);
            expect(await offered(region)).toEqual([]);
        });
    }
    await expect(section(page, 'primer.pal').locator('.error')).toContainText('tonemill: Only 16 or 256 color palettes are supported');

    // The palette among them works in full, and after the faulty ones are closed.
    const region = await settled(page, 'dusk.pal');
    const expected = native('dusk.pal', readFileSync(dusk));
    expect(await pageRows(region)).toEqual(tableRows(expected.report));
    for (const { name } of faulty) await page.getByRole('button', { name: `Close ${name}`, exact: true }).click();
    await expect(page.locator('section')).toHaveCount(1);
    await region.getByRole('button', { name: 'colour 0', exact: true }).click();
    await region.getByLabel('blue', { exact: true }).fill('255');
    await expect(region.locator('tbody tr').first()).toContainText('0 0 255');
    expect((await download(region, 'dusk.encoded.pal')).length).toBeGreaterThan(0);
});

test('a file over the preview\'s size limit is refused before it is read', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    // Dropped, as a file larger than the limit made of one small part many
    // times over: the browser holds it without copying, and reading it would
    // show as a long wait and a tab out of memory.
    const size = await page.evaluate(async () => {
        const limit = (await createTonemill()).limits().mostInputBytes;
        const part = new Blob([new Uint8Array(1024 ** 2)]);
        const huge = new File(Array(Math.floor(limit / 1024 ** 2) + 1).fill(part), 'huge.pal');
        const small = new File(['JASC-PAL\r\n0100\r\n16\r\n'], 'small.pal');
        const transfer = new DataTransfer();
        transfer.items.add(huge);
        transfer.items.add(small);
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        return huge.size;
    });
    expect(size).toBeGreaterThan(1024 ** 2);
    const huge = await settled(page, 'huge.pal');
    await expect(huge.locator('.error')).toContainText(`${size} bytes`);
    // The file dropped with it is done as usual: sixteen black colours.
    await expect((await settled(page, 'small.pal')).locator('.summary-line')).toContainText('small.pal: 16 colours');
});
