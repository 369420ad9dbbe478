// Makes the one self-contained page: web/tonemill.html with its style sheet,
// the module (emscripten's single-file output, the WebAssembly inlined) and
// the page's script written into it, so that it loads nothing at all.
//   node web/assemble.mjs build-web/tonemill-module.js build-web/tonemill.html
import { readFileSync, writeFileSync } from 'node:fs';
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

// Replaces exactly one occurrence of tag in the page, or fails.
function replaceOnce(page, tag, replacement) {
    const parts = page.split(tag);
    if (parts.length !== 2) throw new Error(`web/tonemill.html must hold ${tag} exactly once`);
    return parts[0] + replacement + parts[1];
}

let page = read(join(here, 'tonemill.html'));
page = replaceOnce(page, '<link rel="stylesheet" href="tonemill.css">',
    '<style>\n' + read(join(here, 'tonemill.css')).replace(/<\/style/gi, '<\\/style') + '</style>');
page = replaceOnce(page, '<script src="tonemill-module.js"></script>', inlineScript(read(modulePath)));
page = replaceOnce(page, '<script src="tonemill.js"></script>', inlineScript(read(join(here, 'tonemill.js'))));

// Whatever names another file would make the browser fetch it.
const fetched = page.match(/<(?:script|link|img|iframe)\b[^>]*\b(?:src|href)="(?!data:)[^"]*"/gi);
if (fetched) throw new Error(`the page would still load: ${fetched.join(', ')}`);
writeFileSync(outputPath, page);
