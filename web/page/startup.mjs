// What the page says when it cannot start. Evaluated before every other
// module, so that a browser without WebAssembly, or a fault while the page
// starts, is said at once rather than leaving "Loading…" on the screen.
import { statusLine } from './dom.mjs';

// Said before anything else can go wrong: a browser without WebAssembly (Safari
// in Lockdown Mode turns it off) can never run the module, and a page that
// only said "Loading…" would leave the artist waiting.
export const noWebAssembly = 'tonemill cannot work in this browser: WebAssembly, which it needs, is turned off. ' +
    'Safari turns it off in Lockdown Mode; turn Lockdown Mode off for this page, or open the page in another browser.';

export function startFailed(message) {
    statusLine.textContent = message;
    statusLine.classList.add('failed');
    document.documentElement.dataset.failed = 'true';
}

window.addEventListener('error', (event) => {
    if (!document.documentElement.dataset.failed && statusLine.textContent === 'Loading…') {
        startFailed(`The page could not start: ${event.message}`);
    }
});

if (typeof WebAssembly !== 'object') startFailed(noWebAssembly);
