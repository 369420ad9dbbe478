// The page's module against the native programs: for every input, convert()
// must give the bytes `tonemill NAME` prints and writes, and preview() those
// of `tonemill-preview --cell N NAME`, each run in an empty directory.
//   node tests/web/compare_module.mjs --module build-web/tonemill-module.js \
//       --tonemill build/tonemill --preview build/tonemill-preview
// Inputs: the end-to-end cases' palettes, the preview's fixtures, the
// examples and the fuzz corpora. Exits non-zero on any difference.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

function option(name) {
    const at = process.argv.indexOf(name);
    if (at < 0 || at + 1 >= process.argv.length) {
        console.error(`usage: compare_module.mjs --module JS --tonemill PROGRAM --preview PROGRAM`);
        process.exit(2);
    }
    return path.resolve(process.argv[at + 1]);
}

const modulePath = option('--module');
const tonemill = option('--tonemill');
const preview = option('--preview');

function filesUnder(directory) {
    if (!fs.existsSync(directory)) return [];
    return fs.readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
        const full = path.join(directory, entry.name);
        return entry.isDirectory() ? filesUnder(full) : [full];
    });
}

function inputs() {
    const cases = path.join(top, 'tests/e2e/cases');
    const caseInputs = fs.readdirSync(cases).flatMap((name) => filesUnder(path.join(cases, name, 'in')));
    return [
        ...caseInputs,
        ...filesUnder(path.join(top, 'tests/preview/fixtures')).filter((file) => !file.endsWith('.md')),
        ...filesUnder(path.join(top, 'examples')),
        ...filesUnder(path.join(top, 'fuzz/corpus')),
    ].sort();
}

// An empty directory holding only the input under its own name.
function scratch(name, bytes) {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tonemill-web-'));
    fs.writeFileSync(path.join(directory, name), bytes);
    return directory;
}

const same = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

function compareConvert(M, name, bytes, fail) {
    const result = M.convert(name, new Uint8Array(bytes));
    const directory = scratch(name, bytes);
    try {
        const run = spawnSync(tonemill, [name], { cwd: directory });
        if (!same(Buffer.from(result.console, 'latin1'), run.stdout)) fail('console text differs');
        if (`${result.closing}\r\n` !== result.console.slice(result.console.length - result.closing.length - 2)) {
            fail('closing is not the last line of the console text');
        }
        if (result.arrayBytes !== null) {
            const written = path.join(directory, result.arrayFileName);
            if (!fs.existsSync(written)) fail(`tonemill wrote no ${result.arrayFileName}`);
            else if (!same(result.arrayBytes, fs.readFileSync(written))) fail('array file differs');
        } else if (result.closing === 'TONEMILL conversion was successful') {
            fail('no array bytes after a successful conversion');
        }
    } finally {
        fs.rmSync(directory, { recursive: true, force: true });
    }
}

function comparePreview(M, name, bytes, cell, fail) {
    const result = M.preview(name, new Uint8Array(bytes), cell);
    const directory = scratch(name, bytes);
    try {
        const run = spawnSync(preview, ['--cell', String(cell), name], { cwd: directory });
        const made = fs.readdirSync(directory).filter((file) => file !== name).sort();
        if (result.error === '') {
            if (run.status !== 0) fail(`tonemill-preview failed: ${run.stderr}`);
            if (result.report !== run.stdout.toString('utf8')) fail('report differs');
            const names = result.outputs.map((output) => output.name).sort();
            if (names.join('\n') !== made.join('\n')) fail(`outputs ${names} but tonemill-preview wrote ${made}`);
            for (const output of result.outputs) {
                const file = path.join(directory, output.name);
                if (fs.existsSync(file) && !same(output.bytes, fs.readFileSync(file))) fail(`${output.name} differs`);
            }
            if (!result.report.includes(`${result.summary}\n`)) fail('summary is not a line of the report');
        } else {
            if (run.status !== 1) fail(`tonemill-preview gave status ${run.status}, the module "${result.error}"`);
            const expected = `tonemill-preview: ${name}: ${result.error}\n`;
            if (expected !== run.stderr.toString('utf8')) fail(`error "${result.error}", native ${run.stderr}`);
            if (made.length !== 0 || result.outputs.length !== 0) fail('outputs after an error');
        }
    } finally {
        fs.rmSync(directory, { recursive: true, force: true });
    }
}

const createTonemill = createRequire(import.meta.url)(modulePath);
const M = await createTonemill();
let cases = 0;
let failures = 0;
for (const input of inputs()) {
    const name = path.basename(input);
    const bytes = fs.readFileSync(input);
    const where = path.relative(top, input);
    const fail = (what) => {
        failures += 1;
        console.error(`${where}: ${what}`);
    };
    compareConvert(M, name, bytes, fail);
    cases += 1;
    // The default cell everywhere, the smallest and a larger one on the
    // palettes and array files that are meant to be previewed.
    const cells = where.startsWith('examples/') || where.startsWith('tests/preview/') ? [32, 8, 100] : [32];
    for (const cell of cells) {
        comparePreview(M, name, bytes, cell, fail);
        cases += 1;
    }
}
// Names that tonemill trims, quotes, shortens or turns into an identifier,
// on one palette: the module must take each as the native programs do.
const dusk = fs.readFileSync(path.join(top, 'examples/dusk.pal'));
for (const name of [' dusk.pal', 'my dusk.pal', '"dusk.pal"', '1up.pal', 'caf\u00e9.pal', 'abc', 'dusk.yuv', '.pal']) {
    const fail = (what) => {
        failures += 1;
        console.error(`examples/dusk.pal as "${name}": ${what}`);
    };
    compareConvert(M, name, dusk, fail);
    comparePreview(M, name, dusk, 32, fail);
    cases += 2;
}
console.log(`${cases} comparisons, ${failures} differences`);
process.exit(failures === 0 ? 0 : 1);
