// The page's speed beside the native preview's, run side by side on the same
// machine (a benchmark, not a test: it prints figures and checks nothing):
//  - a 256-colour palette, from choosing it to its table and swatch sheet
//    painted, median of 50 runs, against `tonemill-preview` on the same file;
//  - a 4096 x 4096 PNG to its encoded image drawn, against the native preview;
//  - the page's size, raw and gzipped.
//   TONEMILL_PREVIEW=build/tonemill-preview node web/bench/page-bench.mjs [runs]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from '@playwright/test';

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
    const chunk = (type, data) => {
        const length = Buffer.alloc(4);
        length.writeUInt32BE(data.length);
        const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
        const crc = Buffer.alloc(4);
        crc.writeUInt32BE(zlib.crc32(body));
        return Buffer.concat([length, body, crc]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;
    header[9] = 2;
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// Milliseconds of each native run of tonemill-preview on the file.
function nativeTimes(name, bytes, count) {
    const folder = mkdtempSync(join(tmpdir(), 'tonemill-page-bench-'));
    try {
        writeFileSync(join(folder, name), bytes);
        const times = [];
        for (let i = 0; i < count; i++) {
            const start = process.hrtime.bigint();
            const run = spawnSync(preview, ['-o', 'out', name], { cwd: folder });
            times.push(Number(process.hrtime.bigint() - start) / 1e6);
            if (run.status !== 0) throw new Error(`tonemill-preview failed: ${run.stderr}`);
        }
        return times;
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

// Milliseconds from dropping the file on the page to its section worked out
// and the next frame painted; the section is closed again after each run.
async function pageTimes(page, name, bytes, count) {
    await page.evaluate(([name, base64]) => {
        window.benchFile = new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name);
    }, [name, bytes.toString('base64')]);
    const times = [];
    for (let i = 0; i < count; i++) {
        times.push(await page.evaluate(async () => {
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
            return elapsed;
        }));
    }
    return times;
}

const chromiumPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(pathToFileURL(pagePath).href);
    await page.getByRole('status').filter({ hasText: 'Ready.' }).waitFor();

    const palette = readFileSync(join(repo, 'examples/harbour.pal'));
    const pageMs = median(await pageTimes(page, 'harbour.pal', palette, runs));
    const nativeMs = median(nativeTimes('harbour.pal', palette, runs));
    console.log(`256-colour palette, median of ${runs}: page ${pageMs.toFixed(1)} ms, native tonemill-preview ` +
        `${nativeMs.toFixed(1)} ms, ratio ${(pageMs / nativeMs).toFixed(2)}`);

    const image = bigPng();
    const imagePageMs = median(await pageTimes(page, 'big.png', image, imageRuns));
    const imageNativeMs = median(nativeTimes('big.png', image, imageRuns));
    // The module's preview call alone, to tell its share from the page's.
    const imageModuleMs = median(await page.evaluate(async (count) => {
        const M = await createTonemill();
        const bytes = new Uint8Array(await window.benchFile.arrayBuffer());
        const times = [];
        for (let i = 0; i < count; i++) {
            const start = performance.now();
            M.preview('big.png', bytes, 32);
            times.push(performance.now() - start);
        }
        return times;
    }, imageRuns));
    console.log(`4096 x 4096 PNG (${image.length} bytes), median of ${imageRuns}: page ${imagePageMs.toFixed(0)} ms, ` +
        `native ${imageNativeMs.toFixed(0)} ms, ratio ${(imagePageMs / imageNativeMs).toFixed(2)}; ` +
        `the module's preview call alone ${imageModuleMs.toFixed(0)} ms`);

    const html = readFileSync(pagePath);
    console.log(`page ${html.length} bytes, gzipped ${zlib.gzipSync(html, { level: 9 }).length} bytes`);
} finally {
    await browser.close();
}
