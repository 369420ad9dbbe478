// The download test again in Debian's Firefox ESR, headless, driven by
// puppeteer-core over WebDriver BiDi (Playwright drives only a Firefox of its
// own): the page opened from disk, the examples, the conversion cases, an
// array file and the sprite image opened at once, and every file the page
// offers byte for byte what the native programs write. Exits non-zero on any
// difference.
//   TONEMILL=build/tonemill TONEMILL_PREVIEW=build/tonemill-preview node web/firefox/downloads.mjs
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { downloadInputs as inputs, native, pagePath } from '../tests/fixtures.mjs';

const firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';

// Firefox saves every download in this folder without asking.
const folder = mkdtempSync(join(tmpdir(), 'tonemill-firefox-'));
const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefox,
    headless: true,
    extraPrefsFirefox: {
        'browser.download.folderList': 2,
        'browser.download.dir': folder,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
    },
});

// The bytes of the download once Firefox has finished it: no .part file left
// and the length the native file has (Firefox makes the file empty first,
// before its .part file), or whatever is there after 20 seconds. The file is
// removed, so that the next of that name keeps its name.
async function saved(name, length) {
    const path = join(folder, name);
    const finished = () => existsSync(path) && !existsSync(`${path}.part`) && statSync(path).size === length;
    for (let waited = 0; waited < 20000 && !finished(); waited += 50) {
        await new Promise((later) => setTimeout(later, 50));
    }
    if (!existsSync(path)) return null;
    const bytes = readFileSync(path);
    rmSync(path);
    return bytes;
}

const failures = [];
let compared = 0;
try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => failures.push(`uncaught error in the page: ${error}`));
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForFunction(() => document.querySelector('[role=status]')?.textContent === 'Ready.');
    const chooser = await page.$('input[type=file]');
    await chooser.uploadFile(...inputs);

    for (const input of inputs) {
        const name = basename(input);
        const state = await page.waitForFunction((name) => {
            const section = [...document.querySelectorAll('section.file')].find((s) => s.querySelector('h2').textContent === name);
            return section && /^(done|error)$/.test(section.dataset.state || '') && section;
        }, {}, name);
        const expected = native(name, readFileSync(input));
        const outputs = expected.status === 0 ? { ...expected.previewFiles } : {};
        if (expected.console.endsWith('TONEMILL conversion was successful\r\n')) Object.assign(outputs, expected.converterFiles);
        const offered = await state.evaluate((section) =>
            [...section.querySelectorAll('button.download')].map((button) => button.textContent.replace(/^Download /, '')).sort());
        if (offered.join('\n') !== Object.keys(outputs).sort().join('\n')) {
            failures.push(`${name}: offers ${offered.join(', ')}, the native programs wrote ${Object.keys(outputs).join(', ')}`);
            continue;
        }
        for (const [file, bytes] of Object.entries(outputs)) {
            const button = await state.evaluateHandle((section, label) =>
                [...section.querySelectorAll('button.download')].find((b) => b.textContent === label), `Download ${file}`);
            await button.click();
            const got = await saved(file, bytes.length);
            if (got === null) failures.push(`${name}: Firefox saved no ${file}`);
            else if (!got.equals(bytes)) failures.push(`${name}: ${file} differs from the native file (${got.length} bytes, native ${bytes.length})`);
            compared += 1;
        }
    }
} finally {
    await browser.close();
    rmSync(folder, { recursive: true, force: true });
}

for (const failure of failures) console.error(`firefox: ${failure}`);
console.log(`firefox: ${inputs.length} files opened, ${compared} downloads compared, ${failures.length} failures`);
process.exit(failures.length === 0 ? 0 : 1);
