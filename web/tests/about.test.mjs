// "About and licences" at the foot of the page: reached and opened by the
// keyboard, it holds tonemill's licence and the notice of every library that
// THIRD-PARTY-NOTICES.txt says the page carries, word for word, and no other;
// the fixture fails the test on any request but the page itself.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, openPage, repo, test } from './fixtures.mjs';

const notices = readFileSync(join(repo, 'THIRD-PARTY-NOTICES.txt'), 'utf8');
const licence = readFileSync(join(repo, 'LICENSE'), 'utf8');

// The libraries listed for tonemill.html in the file's opening list, as
// "name version".
function listedForPage() {
    const lines = notices.split('\n');
    const start = lines.findIndex((line) => line.startsWith('  tonemill.html ('));
    const names = [];
    for (const line of lines.slice(start + 1)) {
        if (!line.startsWith('    ')) break;
        names.push(line.trim().replace(/ \([^()]*(\([^()]*\)[^()]*)*\)$/, ''));
    }
    return names;
}

// The notice in full under the rule that opens a library's part of the file.
function noticeOf(title) {
    const rule = '-'.repeat(78);
    const part = notices.split(`\n${rule}\n`).find((block) => block.startsWith(`${title}\n`));
    return part.slice(part.indexOf('\n\n') + 2).replace(/\n$/, '');
}

test('About and licences opens from the keyboard and holds every notice of the code in the page', async ({ page, pageURL }) => {
    await openPage(page, pageURL);
    const about = page.locator('#about-licences');
    await expect(about).not.toHaveAttribute('open', '');

    // From the file chooser, the next stop is the summary.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    const summary = page.getByText('About and licences', { exact: true });
    await expect(summary).toBeFocused();
    await expect(summary).toHaveCSS('outline-style', 'solid');
    await page.keyboard.press('Enter');
    await expect(about).toHaveAttribute('open', '');

    const expected = listedForPage();
    expect(expected).toEqual(expect.arrayContaining(['zlib 1.2.13', 'musl libc 1.2.2']));
    expect(expected.some((name) => name.startsWith('GNU C Library')), 'a library of the Linux programs only').toBe(false);
    await expect(about.locator('h2')).toHaveText(['tonemill', ...expected]);

    const texts = about.locator('pre');
    await expect(texts).toHaveCount(1 + expected.length);
    expect(await texts.nth(0).textContent()).toBe(licence);
    await expect(texts.nth(0)).toBeVisible();
    for (const [index, title] of expected.entries()) {
        expect(await texts.nth(index + 1).textContent(), title).toBe(noticeOf(title));
    }
});
