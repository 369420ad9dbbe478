// The page's speed (a benchmark, not a test: it prints figures and checks
// nothing), in headless Chromium:
//  - how long the main thread is held: the longest task a `longtask`
//    PerformanceObserver sees (it sees only tasks over 50 ms) while opening a
//    4096 x 4096 PNG, opening 100 palettes at once, fitting a crowded
//    256-colour palette, and dragging the colour picker over harbour.pal;
//    and, for the drag, how long the main thread was busy in all, and in
//    layout;
//  - from a picker input to the swatch sheet and the table painted on
//    harbour.pal, median of the runs;
//  - typing into the red field on harbour.pal, key by key as the keyboard
//    sends them: the longest main-thread task, and from each key's event to
//    the frame that shows its colour in the swatch and the table, median;
//  - harbour.pal from dropping it to its table and sheet painted, beside the
//    native preview on the same file, a run of each in turn so that a busy
//    spell of the machine slows both alike;
//  - the page's size, raw and gzipped.
//   TONEMILL_PREVIEW=build/tonemill-preview node web/bench/page-bench.mjs [runs]
//   TONEMILL_PAGE=other/tonemill.html ...   # another build of the page
//   TONEMILL_TRACE=folder ...   # also a Chromium trace of each long-task run,
//                               # to open in the browser's performance panel
//   ... page-bench.mjs 30 editing   # the typing and picker measures alone
//   TONEMILL_BUSY=3 ...         # with 3 busy loops running throughout, as
//                               # on a machine doing other work
import { execFileSync, spawn, spawnSync } from 'node:child_process';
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
const runs = Number(process.argv[2] || 30);
// "editing" runs the typing and picker measures alone.
const editingOnly = process.argv[3] === 'editing';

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

function palette(colours) {
    return Buffer.from(['JASC-PAL', '0100', String(colours.length), ...colours.map((c) => c.join(' ')), ''].join('\r\n'));
}

// 256 colours packed into a small corner of the colour space, most of them
// sharing an entry with others: the hardest kind of palette to fit.
const crowded = palette(Array.from({ length: 256 }, (_, i) => [100 + (i & 15), 90 + (i >> 4), 120 + ((i * 7) & 7)]));

// A hundred small palettes.
const hundred = Array.from({ length: 100 }, (_, i) => ({
    name: `${i}-sky.pal`,
    bytes: palette([[i, i, i], [255 - i, 0, 0], ...Array.from({ length: 14 }, (_, j) => [j * 18, i * 2, 90])]),
}));

// Milliseconds of one native run of tonemill-preview on the file.
function nativeTime(folder, name) {
    const start = process.hrtime.bigint();
    const run = spawnSync(preview, ['-o', 'out', name], { cwd: folder });
    const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    if (run.status !== 0) throw new Error(`tonemill-preview failed: ${run.stderr}`);
    return elapsed;
}

// Collects every long task of the page from its start on.
function watchLongTasks() {
    window.longTasks = [];
    new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
    }).observe({ type: 'longtask', buffered: true });
}

// The page's helpers for the runs: files put in window.benchFiles, dropped on
// the page; sections waited for until worked out and painted.
function pageHelpers() {
    window.drop = (files) => {
        const transfer = new DataTransfer();
        for (const file of files) transfer.items.add(file);
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    };
    window.painted = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    window.settledSections = async (count, timeout = 600000) => {
        const start = performance.now();
        for (;;) {
            const all = [...document.querySelectorAll('#files > section')];
            if (all.length >= count && all.every((s) => /^(done|error)$/.test(s.dataset.state || ''))) return all;
            if (performance.now() - start > timeout) throw new Error('sections not worked out in time');
            await new Promise((later) => setTimeout(later, 5));
        }
    };
    // The page's own Close all where it has one (its questions answered yes).
    window.benchCloseAll = () => {
        const closeAll = document.getElementById('close-all');
        if (closeAll) closeAll.click();
        else for (const s of document.querySelectorAll('#files > section')) s.remove();
    };
}

async function fileInPage(page, name, bytes) {
    await page.evaluate(([name, base64]) => {
        (window.benchFiles ||= []).push(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }, [name, bytes.toString('base64')]);
}

// The longest task, in ms, that the page ran while work() ran in it; with
// TONEMILL_TRACE, a trace of the run is written there as NAME.json.
async function longestTask(page, name, work, argument) {
    await page.evaluate(() => { window.longTasks.length = 0; });
    const traceFolder = process.env.TONEMILL_TRACE;
    if (traceFolder) {
        await page.context().browser().startTracing(page, { path: join(traceFolder, `${name}.json`),
            categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8.execute', 'blink.user_timing'] });
    }
    await page.evaluate(work, argument);
    await page.waitForTimeout(100);
    if (traceFolder) await page.context().browser().stopTracing();
    const tasks = await page.evaluate(() => window.longTasks.slice());
    return tasks.length ? Math.max(...tasks) : 0;
}

const say = (ms) => (ms === 0 ? 'none over 50 ms' : `${ms.toFixed(0)} ms`);

const chromiumPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
// Busy loops, each holding a core, for the whole run.
const busy = Array.from({ length: Number(process.env.TONEMILL_BUSY || 0) }, () =>
    spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));

try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    page.on('dialog', (dialog) => dialog.accept());
    await page.addInitScript(watchLongTasks);
    await page.addInitScript(pageHelpers);
    await page.goto(pathToFileURL(pagePath).href);
    await page.getByRole('status').filter({ hasText: 'Ready.' }).waitFor();
    console.log(`page: ${pagePath}`);

    if (!editingOnly) {
        // The 4096 x 4096 PNG.
        const image = bigPng();
        await page.evaluate(() => { window.benchFiles = []; });
        await fileInPage(page, 'big.png', image);
        const imageLongest = await longestTask(page, 'image', async () => {
            const start = performance.now();
            window.drop(window.benchFiles);
            await window.settledSections(1);
            // A page that shows its images at the size shown marks when they are.
            const pair = document.querySelector('.images[data-layout]');
            while (pair && !pair.dataset.shown) await new Promise((later) => setTimeout(later, 5));
            await window.painted();
            window.imageMs = performance.now() - start;
        });
        const imageMs = await page.evaluate(() => window.imageMs);
        console.log(`4096 x 4096 PNG (${image.length.toLocaleString('en')} bytes): longest main-thread task ` +
            `${say(imageLongest)}, opened in ${imageMs.toFixed(0)} ms`);
        await page.evaluate(() => window.benchCloseAll());

        // 100 palettes at once.
        await page.evaluate(() => { window.benchFiles = []; });
        for (const { name, bytes } of hundred) await fileInPage(page, name, bytes);
        const hundredLongest = await longestTask(page, 'hundred', async () => {
            window.drop(window.benchFiles);
            await window.settledSections(100);
            await window.painted();
        });
        console.log(`100 palettes at once: longest main-thread task ${say(hundredLongest)}`);
        await page.evaluate(() => window.benchCloseAll());

        // A crowded 256-colour palette, fitted.
        await page.evaluate(() => { window.benchFiles = []; });
        await fileInPage(page, 'crowded.pal', crowded);
        await page.evaluate(async () => { window.drop(window.benchFiles); await window.settledSections(1); await window.painted(); });
        const fitLongest = await longestTask(page, 'fit', async () => {
            const section = document.querySelector('#files > section');
            const fit = [...section.querySelectorAll('button')].find((b) => /^Fit( to the hardware)?$/.test(b.textContent));
            fit.click();
            for (;;) {
                const done = section.querySelector('.fit-result h3');
                if (done) break;
                await new Promise((later) => setTimeout(later, 5));
            }
            await window.painted();
        });
        console.log(`Fit of a crowded 256-colour palette: longest main-thread task ${say(fitLongest)}`);
        await page.evaluate(() => window.benchCloseAll());
    }

    // harbour.pal: the picker dragged, and each input to its sheet and table
    // painted.
    const harbour = readFileSync(join(repo, 'examples/harbour.pal'));
    await page.evaluate(() => { window.benchFiles = []; });
    await fileInPage(page, 'harbour.pal', harbour);
    await page.evaluate(async () => {
        window.drop(window.benchFiles);
        await window.settledSections(1);
        const section = document.querySelector('#files > section');
        section.querySelectorAll('button.cell')[8].click();
        for (const fold of section.querySelectorAll('details.table-fold')) fold.open = true;
        await window.painted();
    });
    // A drag: an input a frame for two seconds, the colour moving on each.
    const devtools = await page.context().newCDPSession(page);
    await devtools.send('Performance.enable');
    const metrics = async () => Object.fromEntries((await devtools.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const dragStart = await metrics();
    const dragLongest = await longestTask(page, 'drag', async () => {
        const picker = document.querySelector('#files > section input[type=color]');
        for (let i = 0; i < 120; i++) {
            picker.value = '#' + [i * 2, 255 - i * 2, 128].map((c) => c.toString(16).padStart(2, '0')).join('');
            picker.dispatchEvent(new Event('input', { bubbles: true }));
            await new Promise((frame) => requestAnimationFrame(frame));
        }
        await new Promise((later) => setTimeout(later, 500));
    });
    const dragEnd = await metrics();
    const spent = (name) => ((dragEnd[name] - dragStart[name]) * 1000).toFixed(0);
    console.log(`Dragging the picker over harbour.pal, 120 inputs: longest main-thread task ${say(dragLongest)}; ` +
        `main thread busy ${spent('TaskDuration')} ms in ${spent('Timestamp')} ms, ${spent('LayoutDuration')} ms of it layout`);
    const latencies = await page.evaluate(async (count) => {
        const section = document.querySelector('#files > section');
        const picker = section.querySelector('input[type=color]');
        const times = [];
        for (let i = 0; i < count; i++) {
            const colour = [(i * 37) & 255, (i * 91 + 7) & 255, (i * 53 + 100) & 255];
            const start = performance.now();
            picker.value = '#' + colour.map((c) => c.toString(16).padStart(2, '0')).join('');
            picker.dispatchEvent(new Event('input', { bubbles: true }));
            const want = colour.join(' ');
            for (;;) {
                const cell = section.querySelector('tbody tr:nth-child(9) td:nth-child(2)');
                if (cell && cell.textContent.trim() === want) break;
                await new Promise((later) => setTimeout(later, 0));
            }
            await window.painted();
            times.push(performance.now() - start);
        }
        return times;
    }, runs);
    console.log(`Picker input to the sheet and table painted on harbour.pal, median of ${runs}: ` +
        `${median(latencies).toFixed(1)} ms (slowest ${Math.max(...latencies).toFixed(1)} ms)`);

    // Typing, with the keyboard's own events: each key's time is the event's
    // own, taken when the page sees it; its latency ends at the frame painted
    // once row 8 of the table shows the colour the key made.
    await page.evaluate(() => {
        window.keyTimes = [];
        document.addEventListener('keydown', (event) => window.keyTimes.push(event.timeStamp), true);
    });
    const red = page.locator('#files > section').first().getByLabel('red', { exact: true });
    const keyLatencies = [];
    const typeLongest = [];
    for (let i = 0; i < runs; i++) {
        const value = String(100 + ((i * 37) % 156));
        await red.focus();
        await red.press('Control+a');
        await page.evaluate(() => { window.longTasks.length = 0; window.keyTimes.length = 0; });
        for (let k = 0; k < value.length; k++) {
            await page.keyboard.press(value[k]);
            keyLatencies.push(await page.evaluate(async (typed) => {
                const section = document.querySelector('#files > section');
                const cell = () => section.querySelector('tbody tr:nth-child(9) td:nth-child(2)');
                while (!cell() || cell().textContent.trim().split(' ')[0] !== typed) {
                    await new Promise((later) => setTimeout(later, 0));
                }
                await new Promise((frame) => requestAnimationFrame(frame));
                return performance.now() - window.keyTimes[window.keyTimes.length - 1];
            }, value.slice(0, k + 1)));
        }
        await red.press('Enter');
        await page.waitForTimeout(50);
        typeLongest.push(...await page.evaluate(() => window.longTasks.slice()));
    }
    console.log(`Typing into red on harbour.pal, ${keyLatencies.length} keys: longest main-thread task ` +
        `${say(typeLongest.length ? Math.max(...typeLongest) : 0)}; key to the frame showing its colour, median ` +
        `${median(keyLatencies).toFixed(1)} ms (slowest ${Math.max(...keyLatencies).toFixed(1)} ms)`);
    await page.evaluate(() => window.benchCloseAll());

    if (!editingOnly) {
        // harbour.pal opened, beside the native preview.
        const folder = mkdtempSync(join(tmpdir(), 'tonemill-page-bench-'));
        try {
            writeFileSync(join(folder, 'harbour.pal'), harbour);
            const pageMs = [];
            const nativeMs = [];
            for (let i = 0; i < runs; i++) {
                pageMs.push(await page.evaluate(async () => {
                    const start = performance.now();
                    window.drop(window.benchFiles);
                    await window.settledSections(1);
                    await window.painted();
                    const elapsed = performance.now() - start;
                    window.benchCloseAll();
                    return elapsed;
                }));
                nativeMs.push(nativeTime(folder, 'harbour.pal'));
            }
            console.log(`harbour.pal opened, median of ${runs}: page ${median(pageMs).toFixed(1)} ms, native tonemill-preview ` +
                `${median(nativeMs).toFixed(1)} ms, ratio ${(median(pageMs) / median(nativeMs)).toFixed(2)}`);
        } finally {
            rmSync(folder, { recursive: true, force: true });
        }
    }

    const html = readFileSync(pagePath);
    console.log(`page ${html.length.toLocaleString('en')} bytes, gzipped ${zlib.gzipSync(html, { level: 9 }).length.toLocaleString('en')} bytes`);
} finally {
    await browser.close();
    for (const loop of busy) loop.kill();
}
