// Browser tests of the page in Debian's Chromium (never a browser of
// Playwright's own). The page is opened straight from disk in the project
// "file" and from a server on 127.0.0.1 in the project "served".
import { execFileSync } from 'node:child_process';
import { defineConfig } from '@playwright/test';

const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

export default defineConfig({
    testDir: 'tests',
    timeout: 120_000,
    workers: 2,
    reporter: [['list']],
    outputDir: process.env.TONEMILL_TEST_OUTPUT || '../build-web/test-results',
    use: {
        browserName: 'chromium',
        headless: true,
        acceptDownloads: true,
        viewport: { width: 1280, height: 900 },
        launchOptions: {
            executablePath: chromium,
            // Without the background-networking flags Chromium tries to reach
            // its maker's servers, which a closed network refuses.
            args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'],
        },
    },
    projects: [
        { name: 'file', use: { served: false } },
        { name: 'served', use: { served: true } },
    ],
});
