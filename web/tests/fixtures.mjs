// What the page tests share: the page opened from disk or from a server on
// 127.0.0.1, every request but the page's own refused and reported, and the
// native programs run on the same bytes for the expected outputs.
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { test as base, expect } from '@playwright/test';

export { expect };
export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pagePath = resolve(process.env.TONEMILL_PAGE || join(repo, 'build-web/tonemill.html'));

// The files whose downloads are compared with the native outputs: the
// examples, an array file, the sprite image, and the conversion cases,
// accepted and rejected, with the real palettes; the cases about command
// lines and paths say nothing about a file's bytes.
const cases = join(repo, 'tests/e2e/cases');
export const downloadInputs = [
    join(repo, 'examples/dusk.pal'),
    join(repo, 'examples/harbour.pal'),
    join(repo, 'examples/harbour.yuv'),
    join(repo, 'tests/preview/fixtures/sprite.png'),
    ...readdirSync(cases).filter((name) => /^(conv|wild)-/.test(name)).flatMap((name) =>
        readdirSync(join(cases, name, 'in')).map((file) => join(cases, name, 'in', file))),
];

// The native programs of the same build; the tests cannot run without them.
function program(variable) {
    const path = process.env[variable];
    if (!path) throw new Error(`set ${variable} to the native program built in this run`);
    return resolve(path);
}
export const tonemill = program('TONEMILL');
export const tonemillPreview = program('TONEMILL_PREVIEW');

export const test = base.extend({
    served: [false, { option: true }],

    // A server for the one page, started and stopped by the worker.
    server: [async ({}, use) => {
        const server = createServer((request, response) => {
            if (request.url === '/tonemill.html') {
                response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
                response.end(readFileSync(pagePath));
            } else {
                response.writeHead(404).end();
            }
        });
        await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
        await use(`http://127.0.0.1:${server.address().port}/tonemill.html`);
        await new Promise((closed) => server.close(closed));
    }, { scope: 'worker' }],

    pageURL: async ({ served, server }, use) => {
        await use(served ? server : pathToFileURL(pagePath).href);
    },

    // Every request goes through a route: the page's own is let through, any
    // other is refused and makes the test fail.
    page: async ({ page, pageURL }, use) => {
        const others = [];
        await page.context().route('**/*', (route) => {
            const url = route.request().url();
            if (url === pageURL) return route.continue();
            others.push(url);
            return route.abort();
        });
        page.context().on('request', (request) => {
            const url = request.url();
            // blob: URLs are the page's own downloads, data: the page's icon.
            if (url !== pageURL && !url.startsWith('blob:') && !url.startsWith('data:') && !others.includes(url)) others.push(url);
        });
        const errors = [];
        page.on('pageerror', (error) => errors.push(String(error)));
        await use(page);
        expect(others, 'requests other than the page itself').toEqual([]);
        expect(errors, 'uncaught errors in the page').toEqual([]);
    },
});

// Opens the page and waits until its module is ready.
export async function openPage(page, pageURL) {
    await page.goto(pageURL);
    // The module compiles while the page loads: on a busy machine that takes seconds.
    await expect(page.getByRole('status')).toHaveText('Ready.', { timeout: 30000 });
}

// Opens files through the chooser: paths, or {name, buffer} made by a test.
export async function chooseFiles(page, files) {
    const payloads = files.map((file) => typeof file === 'string'
        ? { name: basename(file), mimeType: 'application/octet-stream', buffer: readFileSync(file) }
        : { mimeType: 'application/octet-stream', ...file });
    await page.getByLabel('Open palettes, array files or images').setInputFiles(payloads);
}

export function section(page, name) {
    return page.getByRole('region', { name, exact: true });
}

// The names of the file sections, in their order on the page.
export function sectionNames(page) {
    return page.locator('section.file').evaluateAll((all) => all.map((s) => s.querySelector('h2').textContent));
}

// A swatch cell of a palette's sheet, by its index: its name goes on with the
// colour and the merges ("colour 3, 52 38 92, merged with 7").
export function cell(region, index) {
    return region.getByRole('button', { name: new RegExp(`^colour ${index},`) });
}

// Waits until a section has been worked out (or refused).
export async function settled(page, name) {
    const region = section(page, name);
    await expect(region).toHaveAttribute('data-state', /^(done|error)$/);
    return region;
}

// Clicks the download button of that name in a section and gives its bytes.
export async function download(region, name) {
    const [saved] = await Promise.all([
        region.page().waitForEvent('download'),
        region.getByRole('button', { name: `Download ${name}`, exact: true }).click(),
    ]);
    expect(saved.suggestedFilename()).toBe(name);
    return readFileSync(await saved.path());
}

// The names of the files a section offers for download.
export async function offered(region) {
    const names = await region.getByRole('button', { name: /^Download / }).allTextContents();
    return names.map((text) => text.replace(/^Download /, '')).sort();
}

// Runs tonemill and tonemill-preview on a copy of the bytes in a scratch
// folder, as a user would in the file's folder: what each printed and the
// files each wrote.
export function native(name, bytes, previewArguments = []) {
    const folder = mkdtempSync(join(tmpdir(), 'tonemill-page-'));
    try {
        writeFileSync(join(folder, name), bytes);
        const converted = spawnSync(tonemill, [name], { cwd: folder });
        const converterFiles = filesIn(folder, name);
        for (const file of Object.keys(converterFiles)) rmSync(join(folder, file));
        const previewed = spawnSync(tonemillPreview, [...previewArguments, name], { cwd: folder });
        return {
            console: converted.stdout.toString('utf8'),
            converterFiles,
            report: previewed.stdout.toString('utf8'),
            error: previewed.stderr.toString('utf8'),
            status: previewed.status,
            previewFiles: filesIn(folder, name),
        };
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

function filesIn(folder, except) {
    const files = {};
    for (const file of readdirSync(folder)) if (file !== except) files[file] = readFileSync(join(folder, file));
    return files;
}

// Whether the native preview has --fit, which comes with the palette fit.
export function nativeFits() {
    return execFileSync(tonemillPreview, ['--help'], { encoding: 'utf8' }).includes('--fit');
}

// The table lines of a native report, blanks collapsed, as rows of words.
export function tableRows(report) {
    const lines = report.split('\n');
    const start = lines.findIndex((line) => line.startsWith('index'));
    if (start < 0) return [];
    const rows = [];
    for (const line of lines.slice(start + 1)) {
        if (!/^\s*\d+\s/.test(line)) break;
        rows.push(line.trim().split(/\s+/).join(' '));
    }
    return rows;
}

// The table rows of a section as the same words.
export async function pageRows(region) {
    const rows = await region.locator('table tbody tr').evaluateAll((trs) =>
        trs.map((tr) => Array.from(tr.cells).map((td) => td.textContent.trim()).filter((text) => text !== '').join(' ')));
    return rows;
}

// RGBA of the pixel at (x, y) of a section's swatch sheet.
export async function sheetPixel(region, x, y) {
    return region.getByRole('img', { name: /^swatch sheet/ }).evaluate((canvas, [x, y]) => {
        // The canvas shows a bitmap: its pixels are read from a copy.
        const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d');
        copy.drawImage(canvas, 0, 0);
        return Array.from(copy.getImageData(x, y, 1, 1).data);
    }, [x, y]);
}

// The files of a zip, read from its central directory by hand: { name: bytes }.
export function unzip(zip) {
    const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
    const count = zip.readUInt16LE(end + 10);
    let at = zip.readUInt32LE(end + 16);
    const files = {};
    for (let i = 0; i < count; i++) {
        expect(zip.readUInt32LE(at)).toBe(0x02014b50);
        const method = zip.readUInt16LE(at + 10);
        const crc = zip.readUInt32LE(at + 16);
        const size = zip.readUInt32LE(at + 20);
        const nameLength = zip.readUInt16LE(at + 28);
        const extra = zip.readUInt16LE(at + 30);
        const comment = zip.readUInt16LE(at + 32);
        const local = zip.readUInt32LE(at + 42);
        const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
        const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
        const stored = zip.subarray(start, start + zip.readUInt32LE(at + 24));
        const bytes = method === 8 ? zlib.inflateRawSync(stored) : Buffer.from(stored);
        expect(bytes.length).toBe(size);
        expect(zlib.crc32(bytes)).toBe(crc);
        files[name] = bytes;
        at += 46 + nameLength + extra + comment;
    }
    return files;
}
