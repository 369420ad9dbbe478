// The page's module against the native programs: for every input, convert()
// must give the bytes `tonemill NAME` prints and writes, preview() those of
// `tonemill-preview --cell N [--jasc] [--pad] NAME` (its note what the
// program adds on standard error) and fit() those of
// `tonemill-preview --fit [--keep LIST] [--pad] NAME`, each run in an empty
// directory; editedFiles() and paintIndexed() must give what fit() gives and
// what preview() shows of it.
//   node tests/web/compare_module.mjs --module build-web/tonemill-module.js \
//       --tonemill build/tonemill --preview build/tonemill-preview
// Inputs: the end-to-end cases' palettes, the preview's fixtures, the
// palette formats' fixtures, the examples and the fuzz corpora. Exits non-zero on any difference.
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
        ...filesUnder(path.join(top, 'tests/formats/fixtures')).filter((file) => !file.endsWith('.md')),
        ...filesUnder(path.join(top, 'tests/quantise/fixtures')),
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

// The options as tonemill-preview's arguments.
function flags(options) {
    return [...(options.jasc ? ['--jasc'] : []), ...(options.pad ? ['--pad'] : [])];
}

function comparePreview(M, name, bytes, cell, fail, options = null) {
    const result = options === null ? M.preview(name, new Uint8Array(bytes), cell)
        : M.preview(name, new Uint8Array(bytes), cell, options);
    const directory = scratch(name, bytes);
    try {
        const run = spawnSync(preview, ['--cell', String(cell), ...flags(options ?? {}), name], { cwd: directory });
        const made = fs.readdirSync(directory).filter((file) => file !== name).sort();
        if (result.error === '') {
            if (run.status !== 0) fail(`tonemill-preview failed: ${run.stderr}`);
            if (result.report !== run.stdout.toString('utf8')) fail('report differs');
            const told = result.note === '' ? '' : `tonemill-preview: ${name}: ${result.note}\n`;
            if (told !== run.stderr.toString('utf8')) fail(`note "${result.note}", native ${run.stderr}`);
            const names = result.outputs.map((output) => output.name).sort();
            if (names.join('\n') !== made.join('\n')) fail(`outputs ${names} but tonemill-preview wrote ${made}`);
            for (const output of result.outputs) {
                const file = path.join(directory, output.name);
                if (fs.existsSync(file) && !same(output.bytes, fs.readFileSync(file))) fail(`${output.name} differs`);
            }
            if (!result.report.includes(`${result.summary}\n`)) fail('summary is not a line of the report');
            if (!result.report.includes(`${result.paletteSummary}\n`)) fail('paletteSummary is not a line of the report');
            // paletteText writes the encoded palette with the preview's own writer.
            const encoded = result.outputs.find((output) => output.name.endsWith('.encoded.pal'));
            if (encoded && !same(M.paletteText(result.rows.map((row) => row.encoded)), encoded.bytes)) {
                fail('paletteText of the encoded colours differs from the encoded palette');
            }
        } else {
            // --jasc on an array file is a usage error.
            const usage = options !== null && result.error.startsWith('--');
            if (run.status !== (usage ? 2 : 1)) fail(`tonemill-preview gave status ${run.status}, the module "${result.error}"`);
            const expected = `tonemill-preview: ${name}: ${result.error}\n`;
            if (expected !== run.stderr.toString('utf8')) fail(`error "${result.error}", native ${run.stderr}`);
            if (made.length !== 0 || result.outputs.length !== 0) fail('outputs after an error');
        }
    } finally {
        fs.rmSync(directory, { recursive: true, force: true });
    }
}

// fit() against `tonemill-preview --fit [--keep LIST] NAME`: the preview's
// report followed by the fit's, STEM.fitted.pal, or the same error.
// With options { pad }, --pad too; the preview's report is then that of
// `tonemill-preview --jasc [--pad] NAME`, which takes an indexed PNG's palette.
function compareFit(M, name, bytes, keep, fail, options = null) {
    const result = options === null ? M.fit(name, new Uint8Array(bytes), keep)
        : M.fit(name, new Uint8Array(bytes), keep, options);
    const directory = scratch(name, bytes);
    try {
        const fitting = keep.length > 0 ? ['--fit', '--keep', keep.join(',')] : ['--fit'];
        const run = spawnSync(preview, [...fitting, ...flags({ pad: options?.pad }), name], { cwd: directory });
        if (result.error === '') {
            if (run.status !== 0) fail(`tonemill-preview --fit failed: ${run.stderr}`);
            const plain = M.preview(name, new Uint8Array(bytes), 32, { jasc: true, pad: options?.pad }).report;
            if (plain + result.report !== run.stdout.toString('utf8')) fail('fit report differs');
            for (const output of result.outputs) {
                const file = path.join(directory, output.name);
                if (!fs.existsSync(file)) fail(`tonemill-preview wrote no ${output.name}`);
                else if (!same(output.bytes, fs.readFileSync(file))) fail(`${output.name} differs`);
            }
            const fitted = result.outputs.map((output) => output.name).sort().join('\n');
            const native = fs.readdirSync(directory).filter((file) => file.includes('.fitted.')).sort().join('\n');
            if (fitted !== native) fail(`fit outputs ${fitted}, tonemill-preview wrote ${native}`);
            if (!result.report.includes(`${result.summary}\n`)) fail('fit summary is not a line of the report');
            compareEdited(M, name, bytes, result, fail);
        } else {
            // A Keep list no palette has is a usage error of --keep, which
            // goes on with the hint to --help.
            const printed = run.stderr.toString('utf8');
            const said = printed === `tonemill-preview: ${name}: ${result.error}\n` ||
                (run.status === 2 && printed.startsWith(`tonemill-preview: --keep: ${result.error}\n`));
            if (run.status === 0 || !said) {
                fail(`fit error "${result.error}", native status ${run.status}: ${run.stderr}`);
            }
        }
    } finally {
        fs.rmSync(directory, { recursive: true, force: true });
    }
}

// editedFiles() with the fitted colours gives the fit's file in the input's
// own format (all but STEM.fitted.pal), and with "edited" the same bytes
// under STEM.edited.EXT. For an indexed PNG, paintIndexed() with the fitted
// colours draws what preview() shows of STEM.fitted.png.
function compareEdited(M, name, bytes, fit, fail) {
    const colours = fit.rows.map((row) => row.fitted);
    const own = fit.outputs.filter((output) => !output.name.endsWith('.fitted.pal'));
    for (const word of ['fitted', 'edited']) {
        const edited = M.editedFiles(name, new Uint8Array(bytes), colours, word);
        if (edited.error !== '') fail(`editedFiles "${word}": ${edited.error}`);
        const expected = own.map((output) => output.name.replace('.fitted.', `.${word}.`)).join('\n');
        if (edited.outputs.map((output) => output.name).join('\n') !== expected) {
            fail(`editedFiles "${word}" gave ${edited.outputs.map((output) => output.name)}, not ${expected}`);
        } else if (edited.outputs.some((output, i) => !same(output.bytes, own[i].bytes))) {
            fail(`editedFiles "${word}" differs from the fit's own format`);
        }
    }
    const sprite = own.find((output) => output.name.endsWith('.png'));
    if (!sprite) return;
    const indexed = M.indexedPixels(new Uint8Array(bytes));
    const painted = M.paintIndexed(indexed, colours);
    const shown = M.preview('fitted.png', sprite.bytes, 32).image;
    if (indexed.error !== '' || painted.error !== '' || !shown) {
        fail(`indexedPixels "${indexed.error}", paintIndexed "${painted.error}"`);
    } else if (painted.width !== shown.width || painted.height !== shown.height ||
        !same(painted.before, shown.before) || !same(painted.after, shown.after)) {
        fail('paintIndexed with the fitted colours differs from the preview of STEM.fitted.png');
    }
}

// quantise() against `tonemill-preview --quantise N|PxC [--dither] [--colour0 C]
// NAME`: the report, STEM.quantised.pal and STEM.quantised.png byte for byte,
// or the same error and status.
function compareQuantise(M, name, bytes, n, options, fail) {
    const result = M.quantise(name, new Uint8Array(bytes), n, options);
    const args = ['--quantise', options.tiles || String(n), ...(options.dither ? ['--dither'] : []),
        ...(options.colour0 ? ['--colour0', options.colour0] : []), name];
    const directory = scratch(name, bytes);
    try {
        const run = spawnSync(preview, args, { cwd: directory });
        const made = fs.readdirSync(directory).filter((file) => file !== name).sort();
        if (result.error === '') {
            if (run.status !== 0) fail(`tonemill-preview ${args.join(' ')} failed: ${run.stderr}`);
            if (result.report !== run.stdout.toString('utf8')) fail(`quantise ${n} report differs`);
            const names = result.outputs.map((output) => output.name).sort();
            if (names.join('\n') !== made.join('\n')) fail(`outputs ${names} but tonemill-preview wrote ${made}`);
            for (const output of result.outputs) {
                const file = path.join(directory, output.name);
                if (fs.existsSync(file) && !same(output.bytes, fs.readFileSync(file))) fail(`quantise ${n}: ${output.name} differs`);
            }
            if (!result.report.endsWith(`${result.summary}\n`)) fail('summary is not the report\'s last line');
            if (!result.report.includes(`${result.paletteSummary}\n`)) fail('paletteSummary is not a line of the report');
        } else {
            const usage = /^--quantise (PxC )?takes/.test(result.error);
            if (run.status !== (usage ? 2 : 1)) fail(`tonemill-preview gave status ${run.status}, the module "${result.error}"`);
            if (`tonemill-preview: ${name}: ${result.error}\n` !== run.stderr.toString('utf8')) {
                fail(`error "${result.error}", native ${run.stderr}`);
            }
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
    // The fit on every input (a usage error but for palettes), with kept
    // colours on the examples, and a kept index past the last colour.
    const keeps = where.startsWith('examples/') ? [[], [0, 3], [2, 5, 6, 7], [999]] : [[]];
    for (const keep of keeps) {
        compareFit(M, name, bytes, keep, fail);
        cases += 1;
    }
    // The palette formats, an indexed PNG's palette and --pad: STEM.jasc.pal,
    // STEM.swatches.png and STEM.fitted.png, with colour 0 kept as a
    // sprite's transparent colour usually is.
    if (where.startsWith('examples/') || where.startsWith('tests/preview/') || where.startsWith('tests/formats/')) {
        for (const options of [{ jasc: true }, { jasc: true, pad: true }, { pad: true }]) {
            comparePreview(M, name, bytes, 32, fail, options);
            cases += 1;
        }
        for (const keep of [[], [0]]) {
            compareFit(M, name, bytes, keep, fail, { pad: true });
            cases += 1;
        }
    }
}
// The quantiser on the preview's and the formats' fixtures (sprites, a
// truecolour image, palettes of other counts), plain, dithered and with a
// colour 0: the same bytes as the native program, WebAssembly's floating
// point against the processor's.
for (const input of inputs().filter((file) => /tests\/(preview|formats|quantise)\/fixtures\/[^/]*$|gimp\//.test(file))) {
    const name = path.basename(input);
    const bytes = fs.readFileSync(input);
    const fail = (what) => {
        failures += 1;
        console.error(`${path.relative(top, input)}: ${what}`);
    };
    // Palettes for tiles too: lossless where the tiles' colours pack, else
    // refined, dithered within each tile, and with colour 0 in every palette.
    for (const [n, options] of [[16, {}], [4, { dither: true }], [256, { colour0: '#ff00ff' }], [3, { dither: true, colour0: '102030' }],
        [0, { tiles: '16x16' }], [0, { tiles: '2x4', dither: true }], [0, { tiles: '3x5', colour0: '102030' }]]) {
        compareQuantise(M, name, bytes, n, options, fail);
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
