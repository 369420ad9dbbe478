// Images shown as images: scaled to the section's width (up by whole
// numbers, down when larger), square unsmoothed pixels, a zoom, a
// checkerboard behind transparent pixels, and the original and encoded image
// side by side or, where they do not fit, one over the other with a slider.
import { join } from 'node:path';
import zlib from 'node:zlib';
import { chooseFiles, expect, openPage, repo, section, settled, test } from './fixtures.mjs';
import { pngChunk as chunk, pngSignature, slowPng } from './png-bytes.mjs';

const sprite = join(repo, 'tests/preview/fixtures/sprite.png');

// An RGBA image, width x height, of stripes; the left column transparent.
function stripes(width, height) {
    const row = 1 + width * 4;
    const raw = Buffer.alloc(row * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const at = y * row + 1 + x * 4;
            raw.set([(x * 5) & 255, (y * 3) & 255, 90, x === 0 ? 0 : 255], at);
        }
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 6;
    return Buffer.concat([pngSignature, chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// The drawn size of an image of a section and its own pixels.
function drawn(region, name) {
    return region.getByRole('img', { name, exact: true }).evaluate((canvas) => {
        const box = canvas.getBoundingClientRect();
        return { across: box.width, down: box.height, width: Number(canvas.dataset.width), height: Number(canvas.dataset.height),
            room: canvas.closest('.images').clientWidth };
    });
}

async function layout(region) {
    return region.locator('.images').getAttribute('data-layout');
}

for (const width of [320, 1280, 3840]) {
    test(`at ${width} px: a small sprite scaled up by a whole number to the section, a wide image down to it`, async ({ page, pageURL }) => {
        await page.setViewportSize({ width, height: 900 });
        await openPage(page, pageURL);
        await chooseFiles(page, [sprite, { name: 'wide.png', buffer: stripes(1500, 40) }]);
        const small = await settled(page, 'sprite.png');
        const wide = await settled(page, 'wide.png');

        // Side by side, each as large as half the room allows (and the window's height).
        expect(await layout(small)).toBe('side-by-side');
        for (const name of ['original sprite.png', 'encoded sprite.png']) {
            const size = await drawn(small, name);
            const factor = size.across / size.width;
            expect(Number.isInteger(factor) && factor >= 1, `scaled by ${factor}`).toBe(true);
            expect(size.down).toBe(size.height * factor);
            const byWidth = Math.floor((size.room - 16) / 2 / size.width);
            const byHeight = Math.floor(Math.max(256, Math.floor(900 * 0.75)) / size.height);
            expect(factor).toBe(Math.max(1, Math.min(byWidth, byHeight)));
            // Shown whole: its frame, which scrolls, is never narrower than it.
            const [frame, drawnWidth] = await small.getByRole('img', { name }).evaluate((canvas) =>
                [canvas.parentElement.clientWidth, canvas.getBoundingClientRect().width]);
            expect(frame, `${name}'s frame`).toBeGreaterThanOrEqual(Math.floor(drawnWidth));
        }
        // Too wide for two: one over the other, scaled down to the room when
        // wider than it, else by a whole number.
        expect(await layout(wide)).toBe('slider');
        const size = await drawn(wide, 'encoded wide.png');
        expect(size.across).toBeLessThanOrEqual(size.room);
        if (size.width > size.room) {
            expect(size.across).toBeGreaterThan(size.room - 2);
            // Its pixels come at the size shown, each the nearest of the image's.
            const canvas = wide.getByRole('img', { name: 'encoded wide.png' });
            await expect.poll(() => canvas.evaluate((c) => c.width)).toBe(Math.round(size.across));
        } else {
            expect(size.across).toBe(size.width * Math.floor(size.room / size.width));
        }
        expect(await page.evaluate(() => document.scrollingElement.scrollWidth)).toBeLessThanOrEqual(width);
    });
}

test('zoom, square pixels, the checkerboard and the before-and-after slider', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [sprite, { name: 'wide.png', buffer: stripes(1500, 40) }]);
    const small = await settled(page, 'sprite.png');
    for (const [zoom, across] of [['Zoom 1×', 16], ['Zoom 4×', 64], ['Zoom 8×', 128]]) {
        await small.getByRole('button', { name: zoom }).click();
        await expect(small.getByRole('button', { name: zoom })).toHaveAttribute('aria-pressed', 'true');
        expect((await drawn(small, 'encoded sprite.png')).across).toBe(across);
    }
    const style = await small.getByRole('img', { name: 'encoded sprite.png' }).evaluate((canvas) => {
        const computed = getComputedStyle(canvas);
        return { rendering: computed.imageRendering, background: computed.backgroundImage };
    });
    expect(style.rendering).toBe('pixelated');
    expect(style.background).toContain('conic-gradient');

    // The slider uncovers the encoded image from the right.
    const wide = section(page, 'wide.png');
    const slider = wide.getByRole('slider', { name: /^Before and after/ });
    await slider.fill('20');
    await expect(wide.getByRole('img', { name: 'encoded wide.png' })).toHaveCSS('clip-path', 'inset(0px 0px 0px 20%)');
    // At 1×, the wide image is its own size, and its frame scrolls.
    await wide.getByRole('button', { name: 'Zoom 1×' }).click();
    expect((await drawn(wide, 'encoded wide.png')).across).toBe(1500);
    expect(await page.evaluate(() => document.scrollingElement.scrollWidth)).toBeLessThanOrEqual(1280);
});

test('after Cancel, a zoom shows the image\'s own pixels at the size chosen', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    await chooseFiles(page, [{ name: 'wide.png', buffer: stripes(1500, 40) }]);
    const wide = await settled(page, 'wide.png');
    await expect(wide.locator('.images')).toHaveAttribute('data-shown', /x/);
    // Cancel ends the worker that held the image.
    await chooseFiles(page, [{ name: 'big.png', buffer: slowPng(3000) }]);
    const progress = page.locator('#work');
    await expect(progress).toContainText('Opening big.png…');
    await progress.getByRole('button', { name: 'Cancel' }).click();
    await expect(progress).toBeHidden();

    await wide.getByRole('button', { name: 'Zoom 1×' }).click();
    const encoded = wide.getByRole('img', { name: 'encoded wide.png' });
    await expect.poll(() => encoded.evaluate((canvas) => canvas.width)).toBe(1500);
    // Each pixel the image's own, not one of the smaller view scaled up: its
    // red is x * 5 modulo 256.
    const reds = await wide.getByRole('img', { name: 'original wide.png' }).evaluate(async (canvas) => {
        const copy = new OffscreenCanvas(canvas.width, canvas.height);
        const context = copy.getContext('2d');
        context.drawImage(canvas, 0, 0);
        return [700, 701, 1499].map((x) => context.getImageData(x, 10, 1, 1).data[0]);
    });
    expect(reds).toEqual([700, 701, 1499].map((x) => (x * 5) & 255));
});
