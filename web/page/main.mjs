// The page over the tonemill module. It turns chosen and dropped files, clicks
// and edits into calls of the module, and the module's answers into pixels,
// text and downloads. Every entry, colour, difference, line of text, message
// and output file comes from the module, which is tonemill's and
// tonemill-preview's own code: the page repeats none of their rules, so the
// two can never disagree. The module runs in a worker (bridge.mjs and
// tonemill-worker.js), so that no file and no fit ever stops the page; the
// page posts bytes and paints the answers, and only what an answer changed.
// This module starts the page and takes the files chosen and dropped.
import { noWebAssembly, startFailed } from './startup.mjs';
import { tonemill } from './bridge.mjs';
import { openInput, statusLine } from './dom.mjs';
import { closeAll, openFiles, sections, unsaved } from './sections.mjs';

if (!document.documentElement.dataset.failed) {
    tonemill.ready().then(
        (limits) => {
            openInput.dataset.mostBytes = String(limits.mostInputBytes);
            statusLine.textContent = 'Ready.';
        },
        (failure) => startFailed(/WebAssembly/i.test(String(failure)) ? noWebAssembly :
            `The page could not start: ${failure.message || failure}`));
}

document.getElementById('close-all').addEventListener('click', closeAll);

window.addEventListener('beforeunload', (event) => {
    if (!sections.some(unsaved)) return;
    event.preventDefault();
    event.returnValue = '';
});

openInput.addEventListener('change', () => {
    openFiles(openInput.files);
    openInput.value = '';
});

// Files dropped anywhere in the window; the whole window shows that it takes
// them.
function carriesFiles(event) {
    return event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
}

const root = document.documentElement;

document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    root.classList.add('dragging');
});

document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) root.classList.remove('dragging');
});

document.addEventListener('drop', (event) => {
    root.classList.remove('dragging');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    openFiles(event.dataTransfer.files);
});
