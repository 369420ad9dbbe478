// Each kind of faulty file shows its reason in its own section, once, in
// words for people, with the native programs' own words folded beneath, and
// the sections around it keep working.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import zlib from 'node:zlib';
import {
    cell, chooseFiles, download, expect, native, offered, openPage, pageRows, repo, settled, tableRows, test,
} from './fixtures.mjs';
import { pngChunk as chunk, pngSignature as signature } from './png-bytes.mjs';

// A PNG whose header chunk claims one pixel but whose data stream is cut off.
function truncatedPng() {
    const header = Buffer.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
    return Buffer.concat([signature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.from([0, 1, 2, 3])).subarray(0, 5))]);
}

// A PNG whose header claims 100000 x 100000 pixels.
function widePng() {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(100000, 0);
    header.writeUInt32BE(100000, 4);
    header[8] = 8;
    header[9] = 2;
    return Buffer.concat([signature, chunk('IHDR', header), chunk('IEND', Buffer.alloc(0))]);
}

// A palette of these many grey colours, its count line telling the truth.
function greys(count) {
    return Buffer.from(['JASC-PAL', '0100', String(count), ...Array.from({ length: count }, (_, i) => `${i} ${i} ${i}`), '']
        .join('\r\n'));
}

const notRead = 'not a JASC-PAL palette, a tonemill array file or a PNG image';
// The faulty files, each with the one message the page gives for it (null:
// the preview's own reason).
const faulty = [
    { name: 'primer.pal', buffer: readFileSync(join(repo, 'tests/e2e/cases/wild-primer/in/primer.pal')),
        says: '8 colours; tonemill takes 16 or 256' },
    { name: 'fifteen.pal', buffer: greys(15), says: '15 colours; tonemill takes 16 or 256' },
    { name: 'mac.pal', buffer: readFileSync(join(repo, 'tests/e2e/cases/conv-reject-cr-only/in/mac.pal')), says: null },
    { name: 'notes.txt', buffer: Buffer.from('a shopping list\n'), says: null },
    { name: 'notes.md', buffer: Buffer.from('a shopping list\n'), says: notRead },
    { name: 'empty.pal', buffer: Buffer.alloc(0), says: 'empty file' },
    { name: 'signature-only.png', buffer: signature, says: null },
    { name: 'truncated.png', buffer: truncatedPng(), says: null },
    { name: 'wide.png', buffer: widePng(), says: 'the image is wider or higher than the 32,768 pixels the preview takes' },
    { name: 'faulty.yuv', buffer: Buffer.from('const u16 faulty_pal[] = { 0x88, 0xZZ };\r\n'), says: null },
];

test('every fault stays in its section, in the native programs\' words', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    const dusk = join(repo, 'examples/dusk.pal');
    // The good palette between the faulty files, so that a fault on either
    // side of it would show.
    await chooseFiles(page, [...faulty.slice(0, 3), dusk, ...faulty.slice(3)]);
    for (const { name, buffer, says } of faulty) {
        await test.step(name, async () => {
            const expected = native(name, buffer);
            expect(expected.status, 'the native preview refuses it').toBe(1);
            const reason = expected.error.trimEnd().replace(`tonemill-preview: ${name}: `, '');
            const region = await settled(page, name);
            await expect(region).toHaveAttribute('data-state', 'error');
            // Said once, to the eye and to a screen reader alike.
            const message = says ?? reason;
            await expect(region.locator('.error .message')).toHaveText(message);
            // What is shown is what is rendered: the section brought into
            // view first, as a section out of view is not rendered.
            const shown = await region.evaluate(async (section) => {
                section.scrollIntoView();
                await new Promise((frame) => requestAnimationFrame(() => requestAnimationFrame(frame)));
                return section.innerText;
            });
            expect(shown.split(message).length - 1, shown).toBe(1);
            // The programs' own words, folded under it.
            await expect(region.locator('.error details')).toContainText(`tonemill-preview: ${reason}`);
            if (!/\.(png|yuv)$/.test(name)) {
                const closing = expected.console.trimEnd().split('\r\n').pop();
                await expect(region.locator('.error details')).toContainText(`tonemill: ${closing}`);
            }
            expect(await offered(region)).toEqual([]);
        });
    }

    // The palette among them works in full, and after the faulty ones are closed.
    const region = await settled(page, 'dusk.pal');
    const expected = native('dusk.pal', readFileSync(dusk));
    expect(await pageRows(region)).toEqual(tableRows(expected.report));
    for (const { name } of faulty) await page.getByRole('button', { name: `Close ${name}`, exact: true }).click();
    await expect(page.locator('section.file')).toHaveCount(1);
    await cell(region, 0).click();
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
        const limit = Number(document.getElementById('open-files').dataset.mostBytes);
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
    // In MB, rounded up, with separators.
    const megabytes = (bytes) => Math.ceil(bytes / 1024 ** 2).toLocaleString('en-US');
    const limit = Number(await page.locator('#open-files').getAttribute('data-most-bytes'));
    await expect(huge.locator('.error')).toHaveText(`${megabytes(size)} MB; the page reads files up to ${megabytes(limit)} MB`);
    // The file dropped with it is done as usual: sixteen black colours.
    await expect((await settled(page, 'small.pal')).locator('.summary-line')).toContainText('small.pal: 16 colours');
});
