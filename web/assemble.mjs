// Makes the one self-contained page: web/tonemill.html with its style sheet,
// the worker's text (fflate from web/node_modules, the module, emscripten's
// single-file output with the WebAssembly inlined, and tonemill-worker.js) and
// the page's script written into it, so that it loads nothing at all. The
// page's script is web/page/main.mjs and the modules it imports, one concern
// each, bundled by esbuild into one script.
//   node web/assemble.mjs build-web/tonemill-module.js build-web/tonemill.html
import { readFileSync, writeFileSync } from 'node:fs';
import { buildSync } from 'esbuild';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [modulePath, outputPath] = process.argv.slice(2);
if (!modulePath || !outputPath) {
    console.error('usage: node web/assemble.mjs MODULE.js OUTPUT.html');
    process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const read = (path) => readFileSync(path, 'utf8');

// Script text inside <script> ends at the first "</script"; "<!--" would
// change how the rest is parsed. Both can only stand in strings or regular
// expressions, where the escaped forms mean the same.
function inlineScript(text) {
    return '<script>\n' + text.replace(/<\/script/gi, '<\\/script').replace(/<!--/g, '<\\!--') + '\n</script>';
}

const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// "About and licences": tonemill's licence and, from THIRD-PARTY-NOTICES.txt,
// the notice of each library whose "In:" line names the page. Each notice
// there is a block after a rule of 78 dashes: its name and version, then
// "Licence:", "In:" and "From:" lines, a blank line and the notice itself.
function licenceTexts() {
    const blocks = read(join(here, '..', 'THIRD-PARTY-NOTICES.txt')).split('\n' + '-'.repeat(78) + '\n').slice(1);
    const parts = [
        '<p>tonemill is free software under the MIT licence. This page also carries the code of the libraries ' +
        'below, compiled to WebAssembly and JavaScript; each one\'s notice follows.</p>',
        '<h2>tonemill</h2>',
        `<pre>${escapeHtml(read(join(here, '..', 'LICENSE')))}</pre>`,
    ];
    let count = 0;
    for (const block of blocks) {
        const [head, ...rest] = block.split('\n\n');
        const [title, licence, carriedBy, from] = head.split('\n');
        if (!carriedBy.startsWith('In: ') || !carriedBy.slice(4).split(', ').includes('tonemill.html')) continue;
        parts.push(`<h2>${escapeHtml(title)}</h2>`,
            `<p>${escapeHtml(licence)}. ${escapeHtml(from)}.</p>`,
            `<pre>${escapeHtml(rest.join('\n\n').replace(/\n$/, ''))}</pre>`);
        count += 1;
    }
    if (count === 0) throw new Error('THIRD-PARTY-NOTICES.txt lists no library for tonemill.html');
    return parts.join('\n');
}

// Replaces exactly one occurrence of tag in the page, or fails.
function replaceOnce(page, tag, replacement) {
    const parts = page.split(tag);
    if (parts.length !== 2) throw new Error(`web/tonemill.html must hold ${tag} exactly once`);
    return parts[0] + replacement + parts[1];
}

let page = read(join(here, 'tonemill.html'));
page = replaceOnce(page, '<link rel="stylesheet" href="tonemill.css">',
    '<style>\n' + (read(join(here, 'tonemill.css')) + read(join(here, 'about.css'))).replace(/<\/style/gi, '<\\/style') +
    '</style>');
page = replaceOnce(page, '<div id="licence-texts"></div>', `<div id="licence-texts">\n${licenceTexts()}\n</div>`);
// The module runs in a worker that the page makes from this script's text
// (tonemill-worker.js): fflate for the zip of every download, the module,
// and the worker's own code. As text/plain the page itself never runs it.
const bundled = [join(here, 'node_modules/fflate/umd/index.js')];
const workerText = [...bundled, modulePath, join(here, 'tonemill-worker.js')].map((path) => read(path)).join('\n;\n');
page = replaceOnce(page, '<script id="tonemill-worker" type="text/plain"></script>',
    inlineScript(workerText).replace('<script>', '<script id="tonemill-worker" type="text/plain">'));
// The modules in one scope, in the order they import each other, without a
// runtime of the bundler's own.
const pageScript = buildSync({
    entryPoints: [join(here, 'page', 'main.mjs')], bundle: true, format: 'iife', write: false, charset: 'utf8',
    target: 'es2022', legalComments: 'none', logLevel: 'silent',
}).outputFiles[0].text;
page = replaceOnce(page, '<script src="page/main.mjs" type="module"></script>', inlineScript(pageScript));

// Whatever names another file would make the browser fetch it.
const fetched = page.match(/<(?:script|link|img|iframe)\b[^>]*\b(?:src|href)="(?!data:)[^"]*"/gi);
if (fetched) throw new Error(`the page would still load: ${fetched.join(', ')}`);
writeFileSync(outputPath, page);
// The npm files written into the page, one a line, beside it: the package
// test holds them against the libraries the page's notices list.
writeFileSync(outputPath + '.bundled', bundled.join('\n') + '\n');
