// The page's speed beside the native preview's, run side by side on the same
// machine (a benchmark, not a test: it prints figures and checks nothing):
//  - a 256-colour palette, from choosing it to its table and swatch sheet
//    painted, median of 50 runs, against `tonemill-preview` on the same file;
//  - a 4096 x 4096 PNG to its encoded image drawn, against the native preview,
//    and the shares of the module's call and of drawing in the page's time;
//  - the page's size, raw and gzipped.
// A page run and a native run take turns, so that a busy spell of the machine
// slows both alike.
//   TONEMILL_PREVIEW=build/tonemill-preview node web/bench/page-bench.mjs [runs]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from '@playwright/test';
import { pngChunk as chunk, pngSignature } from '../tests/png-bytes.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pagePath = resolve(process.env.TONEMILL_PAGE || join(repo, 'build-web/tonemill.html'));
const preview = resolve(process.env.TONEMILL_PREVIEW || join(repo, 'build/tonemill-preview'));
const runs = Number(process.argv[2] || 50);
const imageRuns = Math.max(3, Math.round(runs / 10));

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// A 4096 x 4096 RGB image of many distinct colours, 8 bits a channel.
function bigPng(size = 4096) {
    const row = 1 + size * 3;
    const raw = Buffer.alloc(row * size);
    for (let y = 0; y < size; y++) {
        for (let x = 0; x < size; x++) {
            const at = y * row + 1 + x * 3;
            raw[at] = x & 255;
            raw[at + 1] = y & 255;
            raw[at + 2] = ((x >> 4) ^ (y >> 4)) & 255;
        }
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;
    header[9] = 2;
    return Buffer.concat([pngSignature,
        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A folder holding the file, for native runs of tonemill-preview on it.
function nativeFolder(name, bytes) {
    const folder = mkdtempSync(join(tmpdir(), 'tonemill-page-bench-'));
    writeFileSync(join(folder, name), bytes);
    return folder;
}

// Milliseconds of one native run of tonemill-preview on the file.
function nativeTime(folder, name) {
    const start = process.hrtime.bigint();
    const run = spawnSync(preview, ['-o', 'out', name], { cwd: folder });
    const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    if (run.status !== 0) throw new Error(`tonemill-preview failed: ${run.stderr}`);
    return elapsed;
}

// The medians of the page's and the native program's times, a run of each in
// turn.
async function sideBySide(page, name, bytes, count) {
    const folder = nativeFolder(name, bytes);
    try {
        await page.evaluate(([name, base64]) => {
            window.benchFile = new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name);
        }, [name, bytes.toString('base64')]);
        const pageRuns = [];
        const nativeMs = [];
        for (let i = 0; i < count; i++) {
            pageRuns.push(await pageTime(page));
            nativeMs.push(nativeTime(folder, name));
        }
        return {
            page: median(pageRuns.map((run) => run.elapsed)),
            module: median(pageRuns.map((run) => run.module)),
            draw: median(pageRuns.map((run) => run.draw)),
            native: median(nativeMs),
        };
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

// Milliseconds from dropping window.benchFile on the page to its section
// worked out and the next frame painted, and the shares of the module's calls
// and of drawing in them; the section is closed again after.
function pageTime(page) {
    return page.evaluate(async () => {
        window.shares.module = window.shares.draw = 0;
        const start = performance.now();
        const transfer = new DataTransfer();
        transfer.items.add(window.benchFile);
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        const section = document.querySelector('#files section:last-child');
        await new Promise((done) => {
            if (section.dataset.state) return done();
            new MutationObserver((_, observer) => { observer.disconnect(); done(); })
                .observe(section, { attributes: true, attributeFilter: ['data-state'] });
        });
        if (section.dataset.state !== 'done') throw new Error(section.textContent);
        await new Promise((painted) => requestAnimationFrame(() => setTimeout(painted, 0)));
        const elapsed = performance.now() - start;
        section.remove();
        return { elapsed, ...window.shares };
    });
}

// Adds up, in window.shares, the time of the module's calls and of drawing
// pixels on canvases, by wrapping the module the page makes and putImageData.
function measureShares() {
    window.shares = { module: 0, draw: 0 };
    const timed = (call, share) => function (...args) {
        const start = performance.now();
        try {
            return call.apply(this, args);
        } finally {
            window.shares[share] += performance.now() - start;
        }
    };
    let create;
    Object.defineProperty(window, 'createTonemill', {
        configurable: true,
        set(value) { create = value; },
        get() {
            return async (options) => {
                const M = await create(options);
                return new Proxy(M, {
                    get: (target, key) => (typeof target[key] === 'function' ? timed(target[key], 'module') : target[key]),
                });
            };
        },
    });
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = timed(put, 'draw');
}

const chromiumPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.addInitScript(measureShares);
    await page.goto(pathToFileURL(pagePath).href);
    await page.getByRole('status').filter({ hasText: 'Ready.' }).waitFor();

    const palette = readFileSync(join(repo, 'examples/harbour.pal'));
    const paletteMs = await sideBySide(page, 'harbour.pal', palette, runs);
    console.log(`256-colour palette, median of ${runs}: page ${paletteMs.page.toFixed(1)} ms, native tonemill-preview ` +
        `${paletteMs.native.toFixed(1)} ms, ratio ${(paletteMs.page / paletteMs.native).toFixed(2)}; ` +
        `of the page's time the module's calls ${paletteMs.module.toFixed(1)} ms, drawing ${paletteMs.draw.toFixed(1)} ms`);

    const image = bigPng();
    const imageMs = await sideBySide(page, 'big.png', image, imageRuns);
    console.log(`4096 x 4096 PNG (${image.length} bytes), median of ${imageRuns}: page ${imageMs.page.toFixed(0)} ms, ` +
        `native ${imageMs.native.toFixed(0)} ms, ratio ${(imageMs.page / imageMs.native).toFixed(2)}; ` +
        `of the page's time the module's call ${imageMs.module.toFixed(0)} ms, drawing both images ` +
        `${imageMs.draw.toFixed(0)} ms`);

    const html = readFileSync(pagePath);
    console.log(`page ${html.length} bytes, gzipped ${zlib.gzipSync(html, { level: 9 }).length} bytes`);
} finally {
    await browser.close();
}
