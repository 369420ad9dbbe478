// The page over the tonemill module. It turns chosen and dropped files, clicks
// and edits into calls of the module, and the module's answers into pixels,
// text and downloads. Every entry, colour, difference, line of text, message
// and output file comes from the module, which is tonemill's and
// tonemill-preview's own code: the page repeats none of their rules, so the
// two can never disagree. The module runs in a worker (tonemill-worker.js),
// so that no file and no fit ever stops the page; the page posts bytes and
// paints the answers, and only what an answer changed.
'use strict';

const statusLine = document.getElementById('status');
const openInput = document.getElementById('open-files');

// Said before anything else can go wrong: a browser without WebAssembly (Safari
// in Lockdown Mode turns it off) can never run the module, and a page that
// only said "Loading…" would leave the artist waiting.
const noWebAssembly = 'tonemill cannot work in this browser: WebAssembly, which it needs, is turned off. ' +
    'Safari turns it off in Lockdown Mode; turn Lockdown Mode off for this page, or open the page in another browser.';
function startFailed(message) {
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

// tonemill-preview's default --cell, so that the sheet drawn is the pixels of
// STEM.preview.png offered for download.
const cellSize = 32;
// More rows than this fold the table, so that the page stays short.
const foldAfterRows = 32;

const fileSections = document.getElementById('files');
const overview = document.getElementById('overview');
const overviewList = document.getElementById('overview-list');
const announcer = document.getElementById('announce');
const workBar = document.getElementById('work');
const workText = document.getElementById('work-text');
const sections = [];
let sectionCount = 0;

class Cancelled extends Error {}

// The bridge to the worker: calls queued one after another, answers matched
// to calls; Cancel ends the worker, with every call still waiting, and starts
// a fresh one.
const tonemill = (() => {
    let worker = null;
    let ready = null;
    let nextId = 1;
    const waiting = new Map();
    function start() {
        const text = document.getElementById('tonemill-worker').textContent;
        const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
        worker = new Worker(url);
        ready = new Promise((resolve, reject) => {
            worker.onmessage = ({ data }) => {
                if (data.ready) { URL.revokeObjectURL(url); resolve(data); return; }
                if (data.failed) { reject(new Error(data.failed)); return; }
                const call = waiting.get(data.id);
                if (!call) return;
                waiting.delete(data.id);
                if ('error' in data) call.reject(new Error(data.error));
                else call.resolve(data.result);
                showWork();
            };
            worker.onerror = (event) => {
                event.preventDefault();
                const failure = new Error(event.message || 'the worker could not start');
                reject(failure);
                for (const call of waiting.values()) call.reject(failure);
                waiting.clear();
                showWork();
            };
        });
        ready.catch(() => {});
    }
    return {
        ready() {
            if (!worker) start();
            return ready;
        },
        // label: what the call is doing, for the progress line; null for the
        // quick calls of an edit, which show no progress.
        call(name, args, transfer = [], label = null) {
            if (!worker) start();
            return new Promise((resolve, reject) => {
                const id = nextId++;
                waiting.set(id, { resolve, reject, label, since: performance.now() });
                worker.postMessage({ id, call: name, args }, transfer);
                showWork();
            });
        },
        cancel() {
            if (!worker) return;
            worker.terminate();
            worker = null;
            const calls = [...waiting.values()];
            waiting.clear();
            for (const call of calls) call.reject(new Cancelled('cancelled'));
            start();
            showWork();
        },
        labels: () => [...waiting.values()].filter((call) => call.label).map((call) => call.label),
    };
})();

// The progress line: shown when long work has gone on for a moment, with
// what is being done and a Cancel button.
let workTimer = null;
function showWork() {
    const labels = tonemill.labels();
    if (labels.length === 0) {
        clearTimeout(workTimer);
        workTimer = null;
        if (!workBar.hidden) {
            const hadFocus = workBar.contains(document.activeElement);
            workBar.hidden = true;
            if (hadFocus) openInput.focus();
        }
        return;
    }
    workText.textContent = labels.length === 1 ? `${labels[0]}…` : `${labels[0]}… (${labels.length - 1} more waiting)`;
    if (workBar.hidden && workTimer === null) {
        workTimer = setTimeout(() => {
            workTimer = null;
            if (tonemill.labels().length) workBar.hidden = false;
        }, 250);
    }
}
document.getElementById('cancel').addEventListener('click', () => tonemill.cancel());

if (!document.documentElement.dataset.failed) {
    tonemill.ready().then(
        (limits) => {
            openInput.dataset.mostBytes = String(limits.mostInputBytes);
            statusLine.textContent = 'Ready.';
        },
        (failure) => startFailed(/WebAssembly/i.test(String(failure)) ? noWebAssembly :
            `The page could not start: ${failure.message || failure}`));
}

// element('p', {class: 'x', text: 'y', onclick: f}, child...) makes one element.
function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
        if (name === 'text') node.textContent = value;
        else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
        else if (value === true) node.setAttribute(name, '');
        else if (value !== false && value != null) node.setAttribute(name, value);
    }
    node.append(...children.filter((child) => child != null));
    return node;
}

function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
}

function announce(text) {
    // A change of text is what a screen reader reads out; the same text
    // twice would say nothing the second time.
    announcer.textContent = announcer.textContent === text ? `${text}\u00a0` : text;
}

// Opens files in the order given: each gets its section at once, so the order
// on the page never depends on which file is read first.
async function openFiles(fileList) {
    const files = Array.from(fileList);
    if (files.length === 0) return;
    // A few sections at a time, so that a hundred files never hold the page.
    const opened = [];
    for (const file of files) {
        opened.push(addSection(file.name));
        if (opened.length === 1) opened[0].section.scrollIntoView({ block: 'nearest' });
        if (opened.length % 20 === 0) {
            updateOverview();
            await new Promise((next) => setTimeout(next, 0));
        }
    }
    updateOverview();
    let limits;
    try {
        if (document.documentElement.dataset.failed) throw new Error(statusLine.textContent);
        limits = await tonemill.ready();
    } catch (failure) {
        for (const state of opened) showFailure(state, statusLine.textContent);
        return;
    }
    await Promise.all(files.map((file, i) => openOne(opened[i], file, limits.mostInputBytes)));
    const shown = opened.filter((state) => state.section.isConnected);
    if (shown.length === 0) return;
    const faulty = shown.filter((state) => state.section.dataset.state === 'error').length;
    const said = shown.length === 1 ? `${shown[0].name} opened: ${withoutName(shown[0])}` :
        `${shown.length.toLocaleString('en')} files opened` + (faulty ? `, ${faulty} with a problem` : '');
    statusLine.textContent = said;
    announce(said);
}

async function openOne(state, file, mostInputBytes) {
    try {
        // A file over the preview's limit is refused by its size, never read:
        // reading it could take more memory than the tab has.
        if (file.size > mostInputBytes) {
            showFailure(state, await tonemill.call('sizeMessage', [file.size]));
            return;
        }
        // The worker reads a large file itself, so that its bytes are never
        // copied on the page's thread; a small one is read here, as handing a
        // file over costs more than reading it.
        const input = file.size > 1 << 20 ? file : new Uint8Array(await file.arrayBuffer());
        if (!state.section.isConnected) return;
        const answer = await tonemill.call('open', [state.name, input, cellSize, state.id],
            input instanceof Uint8Array ? [input.buffer] : [], `Opening ${state.name}`);
        await drawInTurn(() => {
            if (!state.section.isConnected) return;
            state.opened = answer;
            receive(state, answer);
            render(state);
        });
    } catch (failure) {
        if (!state.section.isConnected) return;
        showFailure(state, failure instanceof Cancelled ? 'Cancelled before it was opened.' :
            `The page could not work on this file: ${failure.message || failure}`);
    }
}

// The sections' first drawing, in turns: each turn of the main thread draws
// for a few milliseconds at most, so that a hundred answers arriving
// together never hold the page.
const drawQueue = [];
function drawInTurn(draw) {
    return new Promise((done, failed) => {
        drawQueue.push(() => {
            try { draw(); done(); } catch (failure) { failed(failure); }
        });
        if (drawQueue.length === 1) setTimeout(drawSome, 0);
    });
}
function drawSome() {
    const until = performance.now() + 8;
    do drawQueue.shift()(); while (drawQueue.length && performance.now() < until);
    if (drawQueue.length) setTimeout(drawSome, 0);
}

function addSection(name) {
    const id = `file-${++sectionCount}`;
    const heading = element('h2', { id: `${id}-title`, tabindex: '-1', text: name });
    const section = element('section', { id, 'aria-labelledby': heading.id, class: 'file', 'aria-busy': 'true' });
    const state = {
        id, name, section, heading, overviewText: 'reading…', history: [], keep: new Set(), editing: null,
        body: element('div', { class: 'body' }, element('p', { class: 'wait', text: 'Reading…' })),
    };
    const close = element('button', { type: 'button', class: 'close', 'aria-label': `Close ${name}`, text: 'Close',
        onclick: () => closeSection(state) });
    section.append(element('div', { class: 'file-head' }, heading, close), state.body);
    fileSections.append(section);
    sections.push(state);
    return state;
}

// Edits not yet taken away as a download.
function unsaved(state) {
    return state.history.length > 0 && !state.saved;
}

function removeSection(state) {
    if (state.imageCanvases) tonemill.call('forget', [state.id]).catch(() => {});
    state.section.remove();
    sections.splice(sections.indexOf(state), 1);
}

// Removes a section, after asking when its edits would be lost; the keyboard
// focus goes to the next section's close button, or back to the file chooser.
function closeSection(state) {
    if (unsaved(state) && !confirm(`${state.name} has changes not downloaded. Close it and lose them?`)) return;
    const next = state.section.nextElementSibling || state.section.previousElementSibling;
    removeSection(state);
    updateOverview();
    (next ? next.querySelector('button.close') : openInput).focus();
}

function closeAll() {
    const edited = sections.filter(unsaved).map((state) => state.name);
    if (edited.length && !confirm(`${edited.join(', ')} ${edited.length === 1 ? 'has' : 'have'} changes not downloaded. ` +
        'Close every file and lose them?')) return;
    for (const state of [...sections]) removeSection(state);
    updateOverview();
    statusLine.textContent = 'Every file closed.';
    openInput.focus();
}
document.getElementById('close-all').addEventListener('click', closeAll);

window.addEventListener('beforeunload', (event) => {
    if (!sections.some(unsaved)) return;
    event.preventDefault();
    event.returnValue = '';
});

function showFailure(state, message) {
    state.section.removeAttribute('aria-busy');
    state.section.dataset.state = 'error';
    state.overviewText = message;
    state.body.replaceChildren(element('div', { class: 'error' }, element('p', { text: message })));
    updateOverview();
}

// The summary line or message of a file without the file's name before it.
function withoutName(state) {
    const text = state.overviewText;
    return text.startsWith(`${state.name}: `) ? text.slice(state.name.length + 2) : text;
}

// The overview: each open file with its state, a link to its section.
function updateOverview() {
    overview.hidden = sections.length === 0;
    const items = sections.map((state) => {
        let item = state.overviewItem;
        if (!item) {
            state.overviewLink = element('a', { href: `#${state.id}`, text: state.name });
            state.overviewState = element('span', { class: 'overview-state' });
            item = state.overviewItem = element('li', {}, state.overviewLink, state.overviewState);
        }
        const edited = state.history.length ? (unsaved(state) ? ' (edited, not downloaded)' : ' (edited)') : '';
        setText(state.overviewState, `: ${withoutName(state)}${edited}`);
        item.dataset.state = state.section.dataset.state || 'reading';
        return item;
    });
    if (overviewList.children.length !== items.length || items.some((item, i) => overviewList.children[i] !== item)) {
        overviewList.replaceChildren(...items);
    }
}

// Takes in an answer of the worker for the file as it now stands.
function receive(state, answer) {
    state.answer = answer;
    state.bytes = answer.bytes;
    state.preview = answer.preview;
    state.conversion = answer.conversion;
    // The name the module reads the bytes by: an edit of a palette in
    // another format, or of an image's palette, is its JASC-PAL.
    state.workName = answer === state.opened ? state.name : state.opened.editName;
    if (state.colours === undefined && state.preview.kind !== 'array' && state.preview.rows.length > 0) {
        state.colours = state.preview.rows.map((row) => row.colour.slice());
    }
}

// Asks the worker for the palette of the colours now in state.colours. While
// one such call is on its way, later colours wait, and only the newest is
// sent: a drag of the picker never queues up work. The quick answer has no
// output files; they are asked for once the colours rest, or at once when a
// download wants them.
function requestColours(state) {
    if (state.asking) { state.askAgain = true; return; }
    state.asking = true;
    clearTimeout(state.outputsTimer);
    state.outputs = null;
    const asked = state.history.length === 0 ? Promise.resolve(state.opened) :
        tonemill.call('quick', [state.opened.editName, state.colours, cellSize]);
    asked.then((answer) => {
        if (!state.section.isConnected) return;
        receive(state, answer);
        update(state);
        if (answer.quick && !state.askAgain) state.outputsTimer = setTimeout(() => outputsNow(state), 200);
    }, (failure) => {
        // Cancel ends the worker with this call in it: ask again.
        if (failure instanceof Cancelled) state.askAgain = true;
        else showMessage(state, `The page could not work on this palette: ${failure.message}`);
    }).finally(() => {
        state.asking = false;
        if (state.askAgain && state.section.isConnected) {
            state.askAgain = false;
            requestColours(state);
        }
        if (!state.asking) {
            for (const resolve of state.waiters || []) resolve();
            state.waiters = [];
        }
    });
}

// The output files of the colours now in force: a promise of the full
// answer, asked for once.
async function outputsNow(state) {
    // The answer for the colours in force first, when one is on its way.
    if (state.asking) await new Promise((resolve) => (state.waiters ||= []).push(resolve));
    clearTimeout(state.outputsTimer);
    if (!state.answer.quick) return state.answer;
    if (state.outputs) return state.outputs;
    const colours = state.colours;
    state.outputs = tonemill.call('edit', [state.opened.editName, colours, cellSize]).then((answer) => {
        if (state.section.isConnected && state.colours === colours && !state.asking) {
            receive(state, answer);
            update(state);
        }
        return answer;
    });
    state.outputs.catch(() => { state.outputs = null; });
    return state.outputs;
}

function changeColours(state, colours) {
    state.colours = colours;
    state.saved = false;
    if (state.fitted) markFitStale(state, 'the palette has changed since');
    requestColours(state);
    updateOverview();
}

function pushHistory(state) {
    state.history.push(state.colours.map((colour) => colour.slice()));
}

function undo(state) {
    if (state.history.length === 0) return;
    const colours = state.history.pop();
    state.gesture = false;
    changeColours(state, colours);
    if (state.editing !== null) fillEditor(state, null);
    // The button just pressed leaves the tab order when nothing is left to
    // undo: the focus goes on to Fit rather than to the page's body.
    const focused = document.activeElement === state.undoButton;
    state.undoButton.disabled = state.history.length === 0;
    if (state.undoButton.disabled && focused) state.fitButton.focus();
}

function showMessage(state, text) {
    state.parts.messages.replaceChildren(element('div', { class: 'error' }, element('p', { text })));
}

// Builds the section's body once for what the file is; later answers go
// through update(), which changes only what they changed.
function render(state) {
    const kind = state.preview.kind;
    state.section.removeAttribute('aria-busy');
    state.section.dataset.kind = kind || 'unknown';
    state.parts = {
        messages: element('div', { class: 'messages' }),
        summary: element('div', { class: 'summary' }),
        view: element('div', { class: 'view' }),
        tools: element('div', { class: 'tools' }),
        downloads: element('div', { class: 'downloads', role: 'group', 'aria-label': `Downloads of ${state.name}` }),
        pad: element('div', { class: 'pad' }),
        fit: element('div', { class: 'fit-result' }),
        table: element('div', { class: 'table-place' }),
        texts: element('div', { class: 'texts' }),
    };
    const p = state.parts;
    state.body.replaceChildren(p.messages, p.pad, p.summary, p.view, p.tools, p.downloads, p.fit, p.table, p.texts);
    if (state.answer.canPad || state.answer.pad) buildPad(state);
    if (state.preview.sheet) buildSheet(state);
    if (state.preview.image) buildImage(state);
    if (state.colours) buildTools(state);
    update(state);
}

// A palette of a count tonemill does not take, filled up to 16 or 256 with
// copies of its last colour, as tonemill-preview --pad does: the file is
// opened again, with or without it, and what was done to it starts afresh.
function buildPad(state) {
    const box = element('input', { type: 'checkbox', id: `${state.id}-pad` });
    box.checked = Boolean(state.answer.pad);
    box.addEventListener('change', async () => {
        if (unsaved(state) && !confirm(`${state.name} has changes not downloaded. Open it again and lose them?`)) {
            box.checked = !box.checked;
            return;
        }
        let answer;
        try {
            answer = await tonemill.call('open', [state.name, state.opened.bytes, cellSize, state.id, box.checked], [],
                `Opening ${state.name}`);
        } catch (failure) {
            showMessage(state, `The page could not work on this file: ${failure.message || failure}`);
            return;
        }
        if (!state.section.isConnected) return;
        for (const key of ['colours', 'fitted', 'tableRows', 'rowKeys', 'keepBoxes', 'sheetCanvas', 'cellMarks', 'consoleText',
            'arrayText', 'arrayCaption', 'arrayFigure', 'consoleFigure', 'messageKey', 'summaryKey', 'downloadNames',
            'outputNames', 'undoButton', 'fitButton', 'imageCanvases', 'outputs']) delete state[key];
        state.history = [];
        state.keep = new Set();
        state.editing = null;
        state.saved = false;
        state.opened = answer;
        receive(state, answer);
        render(state);
        const again = state.section.querySelector(`#${state.id}-pad`);
        if (again) again.focus();
    });
    state.parts.pad.replaceChildren(...(state.answer.paletteError && !state.answer.message ?
        [element('p', { class: 'palette-note', text: state.answer.paletteError })] : []), box, element('label', { for: box.id,
        text: 'Fill up to 16 or 256 colours with copies of the last colour (tonemill-preview --pad)' }));
}

function update(state) {
    const { preview, conversion, answer } = state;
    const p = state.parts;
    state.section.dataset.state = answer.message ? 'error' : 'done';
    state.overviewText = answer.message || preview.summary;

    // One message for the file, in people's words; what the programs print
    // stays below it, folded, word for word.
    const said = [];
    if (conversion && conversion.closing !== 'TONEMILL conversion was successful') said.push(`tonemill: ${conversion.closing}`);
    if (preview.error) said.push(`tonemill-preview: ${preview.error}`);
    const messageKey = `${answer.message}\n${said.join('\n')}`;
    if (state.messageKey !== messageKey) {
        state.messageKey = messageKey;
        p.messages.replaceChildren(...(answer.message ? [element('div', { class: 'error' },
            element('p', { class: 'message', text: answer.message }),
            element('details', {}, element('summary', { text: 'What the programs said' }),
                ...said.map((text) => element('p', { class: 'native', text }))))] : []));
    }

    const summaryKey = `${preview.summary}\n${preview.paletteSummary}\n${preview.merges.join('\n')}`;
    if (state.summaryKey !== summaryKey) {
        state.summaryKey = summaryKey;
        p.summary.replaceChildren(
            ...(preview.summary ? [element('p', { class: 'summary-line', text: preview.summary })] : []),
            // An indexed PNG's palette has its own line.
            ...(preview.paletteSummary && preview.paletteSummary !== preview.summary ?
                [element('p', { class: 'palette-summary-line', text: preview.paletteSummary })] : []),
            ...(preview.merges.length ? [element('ul', { class: 'merges', 'aria-label': 'merged colours' },
                ...preview.merges.map((line) => element('li', { text: line })))] : []),
            // What to do about a merge, where the page can do it.
            ...(preview.merges.length && state.colours ?
                [element('p', { class: 'hint', text: 'Merged colours look the same on the console: Fit gives each its own entry.' })] : []),
            ...(preview.rows.length && preview.kind !== 'array' ? [element('p', { class: 'legend',
                text: 'dE00 is how far the console\'s colour is from yours: below 1 it is hard to see, above 5 plain to see.' })] : []));
    }

    if (preview.sheet && state.sheetCanvas) drawPixels(state.sheetCanvas, preview.sheet.width, preview.sheet.height, preview.sheet.rgba);
    if (state.cellMarks) {
        preview.rows.forEach((row, i) => {
            const name = cellName(row, Boolean(state.colours));
            if (state.cellMarks[i].getAttribute('aria-label') !== name) state.cellMarks[i].setAttribute('aria-label', name);
        });
    }
    if (state.undoButton) state.undoButton.disabled = state.history.length === 0;

    updateTable(state);
    updateDownloads(state);
    updateTexts(state);
    if (state.editing !== null) updateEditorInfo(state);
    updateOverview();
}

// "colour 3, 52 38 92, merged with 7"; an array file's "entry 3, 0x30A8".
function cellName(row, ofPalette) {
    const what = ofPalette ? `colour ${row.index}, ${row.colour.join(' ')}` : `entry ${row.index}, ${row.entry}`;
    return what + (row.mergedWith && row.mergedWith.length ? `, merged with ${row.mergedWith.join(', ')}` : '');
}

// The download buttons, made again only when the names change, so that the
// keyboard focus on one survives an edit; each takes its bytes when pressed.
function outputsOf(state, answer = state.answer) {
    const files = [];
    const conversion = answer.conversion;
    if (conversion && conversion.arrayBytes) files.push({ name: conversion.arrayFileName, bytes: conversion.arrayBytes });
    // A quick answer after an edit has the same outputs as the last full one.
    const outputs = answer.quick ? state.outputNames : answer.preview.outputs;
    // An edit is downloaded as what the module read it as: a palette in
    // another format, or an image's palette, as its JASC-PAL.
    const edited = state.history.length > 0 ? state.opened.editName : null;
    for (const output of outputs) if (output !== edited && output.name !== edited) files.push(answer.quick ? { name: output } : output);
    if (edited) files.push({ name: edited, bytes: answer.bytes, edited: true });
    return files;
}

// The files of a section with their bytes, the output files asked for first
// where an edit has not yet brought them.
async function filesOf(state) {
    return outputsOf(state, await outputsNow(state));
}

function updateDownloads(state) {
    if (!state.answer.quick) state.outputNames = state.answer.preview.outputs.map((output) => output.name);
    const names = outputsOf(state).map((file) => file.name);
    if (state.downloadNames === names.join('\n')) return;
    state.downloadNames = names.join('\n');
    const hadFocus = state.parts.downloads.contains(document.activeElement);
    state.parts.downloads.replaceChildren(...names.map((name) => downloadButton(name, async () => {
        const file = (await filesOf(state)).find((f) => f.name === name);
        if (file && file.edited) {
            state.saved = true;
            updateOverview();
        }
        return file && file.bytes;
    })));
    if (hadFocus) (state.parts.downloads.querySelector('button') || state.heading).focus();
}

function downloadButton(name, bytes) {
    return element('button', { type: 'button', class: 'download',
        onclick: async () => save(name, typeof bytes === 'function' ? await bytes() : bytes) }, `Download ${name}`);
}

// Hands the bytes to the browser as a download; nothing leaves the computer.
function save(name, bytes) {
    if (!bytes) return;
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function updateTexts(state) {
    const conversion = state.conversion;
    const failed = Boolean(state.answer.message);
    if (!conversion) return;
    if (!state.consoleText) {
        state.consoleText = element('pre', { 'aria-label': 'tonemill output', tabindex: '0' });
        state.arrayText = element('pre', { tabindex: '0' });
        state.arrayCaption = element('figcaption');
        const copy = element('button', { type: 'button', class: 'copy', text: 'Copy array text',
            onclick: () => copyText(state, state.arrayText.textContent) });
        state.arrayFigure = element('figure', {}, element('div', { class: 'caption-line' }, state.arrayCaption, copy), state.arrayText);
        state.consoleFigure = element('figure', {}, element('figcaption', { text: `tonemill ${state.name}` }), state.consoleText);
    }
    setText(state.consoleText, conversion.console);
    if (conversion.arrayBytes) {
        setText(state.arrayCaption, conversion.arrayFileName);
        state.arrayText.setAttribute('aria-label', `array file ${conversion.arrayFileName}`);
        setText(state.arrayText, conversion.arrayText);
    }
    // What tonemill printed for a file it refused goes with the programs'
    // words under the one message.
    const place = failed ? state.parts.messages.querySelector('details') : state.parts.texts;
    const wanted = conversion.arrayBytes ? [state.consoleFigure, state.arrayFigure] : [state.consoleFigure];
    if (place && (wanted.some((figure) => figure.parentNode !== place) || place.querySelectorAll(':scope > figure').length !== wanted.length)) {
        for (const figure of place.querySelectorAll(':scope > figure')) figure.remove();
        place.append(...wanted);
    }
}

async function copyText(state, text) {
    try {
        await navigator.clipboard.writeText(text);
        statusLine.textContent = `The array text of ${state.name} is on the clipboard.`;
    } catch {
        // Where the clipboard is closed to the page, the text is selected
        // for the keyboard's copy.
        const range = document.createRange();
        range.selectNodeContents(state.arrayText);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        statusLine.textContent = 'The clipboard is closed to this page: the array text is selected, copy it with the keyboard.';
    }
}

function colourChip(colour) {
    return element('span', { class: 'chip', style: `background: rgb(${colour.map(clampComponent).join(',')})`, 'aria-hidden': 'true' });
}

// The preview's table: for an array file, which holds entries and no
// colours, its columns are index, entry and encoded, as the CLI prints them.
// A long table is folded; its rows change one by one as the answers do.
function updateTable(state) {
    const rows = state.preview.rows;
    if (rows.length === 0) {
        state.parts.table.replaceChildren();
        state.tableRows = null;
        return;
    }
    const editable = Boolean(state.colours);
    if (!state.tableRows || state.tableRows.length !== rows.length) {
        const titles = editable ? ['index', 'colour', 'entry', 'encoded', 'dE00', 'keep'] : ['index', 'entry', 'encoded'];
        const head = element('tr', {}, ...titles.map((title) => element('th', { scope: 'col', text: title })));
        state.tableRows = rows.map((row) => element('tr'));
        state.rowKeys = rows.map(() => '');
        state.keepBoxes = editable ? rows.map((row) => element('input', { type: 'checkbox',
            'aria-label': `Keep colour ${row.index}`, tabindex: row.index === 0 ? '0' : '-1',
            onchange: (event) => setKept(state, row.index, event.target.checked) })) : null;
        const body = element('tbody', {}, ...state.tableRows);
        if (editable) body.addEventListener('keydown', (event) => roveKeepBoxes(state, event));
        const table = element('table', {}, element('caption', { text: `Colours of ${state.name}` }), element('thead', {}, head), body);
        const wrap = scroller(element('div', { class: 'table-wrap' }, table), editable ? null : `table of ${state.name}`);
        if (rows.length > foldAfterRows) {
            state.parts.table.replaceChildren(element('details', { class: 'table-fold' },
                element('summary', { text: `Table of all ${rows.length} ${editable ? 'colours' : 'entries'}` }), wrap));
        } else {
            state.parts.table.replaceChildren(wrap);
        }
    }
    rows.forEach((row, i) => {
        const key = [row.colour, row.entry, row.encoded, row.difference, row.merged].join('|');
        if (state.rowKeys[i] === key) return;
        state.rowKeys[i] = key;
        const tr = state.tableRows[i];
        const cells = editable ? [
            element('td', { text: String(row.index) }),
            element('td', {}, colourChip(row.colour), row.colour.join(' ')),
            element('td', { class: 'entry', text: row.entry }),
            element('td', {}, colourChip(row.encoded), row.encoded.join(' ')),
            element('td', { class: 'difference', text: row.difference }),
        ] : [
            element('td', { text: String(row.index) }),
            element('td', { class: 'entry', text: row.entry }),
            element('td', {}, colourChip(row.encoded), row.encoded.join(' ')),
        ];
        if (editable) {
            const box = state.keepBoxes[i];
            box.checked = state.keep.has(row.index);
            cells.push(element('td', { class: 'keep' }, box));
        }
        const hadFocus = tr.contains(document.activeElement) ? document.activeElement : null;
        tr.replaceChildren(...cells);
        if (hadFocus) hadFocus.focus();
        tr.className = row.merged ? 'merged' : '';
        if (row.merged) tr.title = `merged with ${row.mergedWith.join(', ')}`;
        else tr.removeAttribute('title');
    });
}

// The Keep boxes are one tab stop; the arrow keys move between them.
function roveKeepBoxes(state, event) {
    const boxes = state.keepBoxes;
    const from = boxes.indexOf(document.activeElement);
    if (from < 0) return;
    const steps = { ArrowUp: -1, ArrowDown: 1, ArrowLeft: -1, ArrowRight: 1 };
    let to = from + (steps[event.key] ?? 0);
    if (event.key === 'Home') to = 0;
    if (event.key === 'End') to = boxes.length - 1;
    if (to === from || to < 0 || to >= boxes.length) return;
    event.preventDefault();
    boxes[from].tabIndex = -1;
    boxes[to].tabIndex = 0;
    boxes[to].focus();
}

// A box that scrolls on a narrow screen; one with nothing in it to focus
// takes the focus itself (label given), so that the keyboard can scroll it.
function scroller(box, label) {
    if (label) {
        box.tabIndex = 0;
        box.setAttribute('role', 'region');
        box.setAttribute('aria-label', label);
    }
    return box;
}

// A swatch sheet's pixels. A 2d context draws a sheet after an edit a frame
// sooner than a bitmap handed over by the worker would be shown.
function drawPixels(canvas, width, height, rgba) {
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
    canvas.getContext('2d').putImageData(pixels, 0, 0);
}

// An image's pixels handed over by the worker, shown without a copy; the
// bitmap is spent.
function showBitmap(canvas, bitmap) {
    if (canvas.width !== bitmap.width) canvas.width = bitmap.width;
    if (canvas.height !== bitmap.height) canvas.height = bitmap.height;
    canvas.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
}

// A swatch sheet's canvas at any width up to widest, its pixels square, with
// the cells laid over it in the sheet's grid, each edged.
function sheetFrame(sheet, canvas, cells, widest) {
    return element('div', { class: 'sheet', style: `--columns: ${sheet.width / cellSize}; --rows: ${sheet.height / cellSize};` +
        `max-width: ${widest}px; aspect-ratio: ${sheet.width} / ${sheet.height}` }, canvas, cells);
}

// The swatch sheet at its own pixels, shown with square pixels at any width,
// each cell edged so that white shows on white and black on black; for a
// palette each cell is a button over the canvas that opens the editor.
function buildSheet(state) {
    const { sheet, rows } = state.preview;
    const canvas = element('canvas', { width: sheet.width, height: sheet.height, class: 'pixels', role: 'img',
        'aria-label': `swatch sheet of ${state.name}` });
    const columns = sheet.width / cellSize;
    state.sheetCanvas = canvas;
    const editable = Boolean(state.colours);
    if (editable) {
        state.cellMarks = rows.map((row) => element('button', { type: 'button', class: 'cell', 'aria-label': cellName(row, true),
            onclick: () => openEditor(state, row.index) }));
        // One tab stop for the whole sheet, the arrow keys moving between
        // cells, so that 256 cells do not stand between the keyboard and the
        // controls after them.
        state.cellMarks.forEach((button, i) => { button.tabIndex = i === 0 ? 0 : -1; });
    } else {
        state.cellMarks = rows.map((row) => element('span', { class: 'cell', role: 'img', 'aria-label': cellName(row, false) }));
    }
    const cells = element('div', { class: 'cells', role: 'group', 'aria-label': `${editable ? 'colours' : 'entries'} of ${state.name}` },
        ...state.cellMarks);
    if (editable) {
        cells.addEventListener('keydown', (event) => {
            const from = state.cellMarks.indexOf(document.activeElement);
            const steps = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
            let to = from + (steps[event.key] ?? 0);
            if (event.key === 'Home') to = 0;
            if (event.key === 'End') to = state.cellMarks.length - 1;
            if (from < 0 || to === from || to < 0 || to >= state.cellMarks.length) return;
            event.preventDefault();
            state.cellMarks[from].tabIndex = -1;
            state.cellMarks[to].tabIndex = 0;
            state.cellMarks[to].focus();
        });
    }
    const frame = sheetFrame(sheet, canvas, cells, sheet.width * 1.5);
    const legend = editable ?
        'Top half of each cell: your colour. Bottom half: the colour the console shows. Choose a cell to edit its colour.' :
        'Each cell: the colour the console shows for that entry.';
    state.editor = element('div', { class: 'editor-place' });
    state.parts.view.append(element('figure', { class: 'sheet-figure' },
        scroller(element('div', { class: 'sheet-scroll' }, frame), editable ? null : `swatch sheet of ${state.name}`),
        element('figcaption', { class: 'legend', text: legend })), state.editor);
}

function clampComponent(c) {
    return Math.min(255, Math.max(0, c));
}

// The colour picker's and hex field's #rrggbb; a colour read outside 0..255
// shows its nearest.
function hexOf(colour) {
    return '#' + colour.map((c) => clampComponent(c).toString(16).padStart(2, '0')).join('');
}

// A field's text as a component: a whole number from 0 to 255, written in
// digits, or null.
function componentOf(text) {
    const trimmed = text.trim();
    if (!/^\d{1,3}$/.test(trimmed)) return null;
    const value = Number(trimmed);
    return value <= 255 ? value : null;
}

function colourOfHex(text) {
    const match = /^#?([0-9a-f]{6})$/i.exec(text.trim());
    if (!match) return null;
    return [0, 2, 4].map((at) => parseInt(match[1].slice(at, at + 2), 16));
}

function openEditor(state, index) {
    if (state.editing !== null && state.cellMarks[state.editing]) state.cellMarks[state.editing].removeAttribute('aria-current');
    state.editing = index;
    state.gesture = false;
    state.cellMarks[index].setAttribute('aria-current', 'true');
    const id = `${state.id}-edit`;
    const note = element('p', { id: `${id}-note`, class: 'field-note', 'aria-live': 'polite' });
    const field = (label, name) => element('input', { type: 'text', inputmode: 'numeric', autocomplete: 'off',
        spellcheck: 'false', 'aria-label': label, 'data-name': name, size: '4', 'aria-describedby': note.id });
    const picker = element('input', { type: 'color', 'aria-label': 'colour' });
    const hex = element('input', { type: 'text', autocomplete: 'off', spellcheck: 'false', 'aria-label': 'hex',
        size: '8', 'aria-describedby': note.id });
    const red = field('red'), green = field('green'), blue = field('blue');
    const info = element('p', { class: 'editor-info', 'aria-live': 'polite' });
    const range = element('p', { class: 'out-of-range' });
    state.editorFields = { picker, hex, red, green, blue, note, info, range };

    const change = (colour) => {
        // One undo step per gesture: typing 255 or dragging the picker is one change.
        if (!state.gesture) pushHistory(state);
        state.gesture = true;
        const colours = state.colours.map((c) => c.slice());
        colours[index] = colour;
        changeColours(state, colours);
        state.undoButton.disabled = false;
        fillEditor(state, document.activeElement);
    };
    const invalid = (input, text) => {
        input.setAttribute('aria-invalid', 'true');
        note.textContent = text;
    };
    const valid = (input) => {
        input.removeAttribute('aria-invalid');
        if (![hex, red, green, blue].some((other) => other.getAttribute('aria-invalid'))) note.textContent = '';
    };
    const fromFields = (input) => {
        const value = componentOf(input.value);
        if (value === null) { invalid(input, `${input.getAttribute('aria-label')}: a whole number from 0 to 255`); return; }
        valid(input);
        const colour = state.colours[index].map(clampComponent);
        colour[[red, green, blue].indexOf(input)] = value;
        change(colour);
    };
    const fromHex = () => {
        const colour = colourOfHex(hex.value);
        if (colour === null) { invalid(hex, 'hex: # and six digits 0-9 or A-F, such as #FF8800'); return; }
        valid(hex);
        change(colour);
    };
    // Leaving a field, or Escape, puts back the value in force.
    const restore = (input) => {
        valid(input);
        fillEditor(state, null);
        state.gesture = false;
    };
    for (const input of [hex, red, green, blue]) {
        input.addEventListener('input', () => (input === hex ? fromHex() : fromFields(input)));
        input.addEventListener('change', () => { state.gesture = false; });
        input.addEventListener('blur', () => restore(input));
        // Selected on focus, by keyboard or pointer: the click that gave the
        // focus would otherwise put the caret in the text and keep it.
        let focusedNow = false;
        input.addEventListener('focus', () => { input.select(); focusedNow = true; });
        input.addEventListener('mouseup', (event) => { if (focusedNow) event.preventDefault(); focusedNow = false; });
        input.addEventListener('keydown', () => { focusedNow = false; });
        input.addEventListener('keydown', (event) => {
            if (event.key === 'Escape' && input.getAttribute('aria-invalid')) {
                event.preventDefault();
                restore(input);
                input.select();
            }
        });
    }
    picker.addEventListener('input', () => change(colourOfHex(picker.value)));
    picker.addEventListener('change', () => { state.gesture = false; });
    const labelled = (text, input) => element('label', {}, element('span', { text }), input);
    const close = element('button', { type: 'button', text: 'Done', onclick: () => {
        state.cellMarks[index].removeAttribute('aria-current');
        state.editing = null;
        state.editor.replaceChildren();
        state.cellMarks[index].focus();
    } });
    state.editor.replaceChildren(element('fieldset', { class: 'editor' },
        element('legend', { text: `Edit colour ${index}` }),
        element('div', { class: 'editor-fields' },
            labelled('colour', picker), labelled('hex', hex), labelled('red', red), labelled('green', green), labelled('blue', blue)),
        note, range, info, close));
    fillEditor(state, null);
    updateEditorInfo(state);
    red.focus();
}

// Puts the colour in force into the editor's fields, except the one being
// typed in.
function fillEditor(state, typing) {
    const { picker, hex, red, green, blue, range } = state.editorFields;
    const colour = state.colours[state.editing];
    [red, green, blue].forEach((input, i) => {
        if (input !== typing) {
            input.value = String(colour[i]);
            input.removeAttribute('aria-invalid');
        }
    });
    if (hex !== typing) {
        hex.value = hexOf(colour).toUpperCase();
        hex.removeAttribute('aria-invalid');
    }
    picker.value = hexOf(colour);
    const outside = colour.some((c) => c < 0 || c > 255);
    setText(range, outside ? `Read as ${colour.join(' ')}, outside 0 to 255: tonemill takes these numbers as they are ` +
        'and clamps the luma and chroma they give. Any change here makes the colour one from 0 to 255.' : '');
    range.hidden = !outside;
}

// The entry, the encoded colour and dE00 of the colour being edited, as the
// latest answer gives them.
function updateEditorInfo(state) {
    const { info } = state.editorFields;
    const row = state.preview.rows[state.editing];
    if (!row) return;
    const text = `entry ${row.entry}, console shows ${row.encoded.join(' ')}, dE00 ${row.difference}`;
    if (info.dataset.text === text) return;
    info.dataset.text = text;
    info.replaceChildren('Entry ', element('strong', { text: row.entry }), ', console shows ', colourChip(row.encoded),
        row.encoded.join(' '), ', dE00 ', element('strong', { text: row.difference }));
}

function buildTools(state) {
    state.undoButton = element('button', { type: 'button', text: 'Undo', disabled: true, onclick: () => undo(state) });
    state.fitButton = element('button', { type: 'button', text: 'Fit', onclick: () => runFit(state) });
    const count = state.preview.rows.length;
    const note = element('span', { id: `${state.id}-keep-note`, class: 'field-note', 'aria-live': 'polite' });
    state.keepField = element('input', { type: 'text', id: `${state.id}-keep`, autocomplete: 'off', spellcheck: 'false',
        placeholder: '0,16,32-35', size: '14', 'aria-describedby': note.id });
    state.keepNote = note;
    state.keepText = '';
    const field = state.keepField;
    field.addEventListener('input', async () => {
        const text = field.value;
        const keep = await tonemill.call('keepList', [text, count]);
        if (field.value !== text) return;  // typed on meanwhile
        if (keep.error) {
            field.setAttribute('aria-invalid', 'true');
            note.textContent = keep.error;
            return;
        }
        field.removeAttribute('aria-invalid');
        note.textContent = '';
        state.keepText = keep.text;
        setKeep(state, new Set(keep.indices));
    });
    const restore = () => {
        if (!field.getAttribute('aria-invalid')) return;
        field.value = state.keepText;
        field.removeAttribute('aria-invalid');
        note.textContent = '';
    };
    field.addEventListener('blur', restore);
    field.addEventListener('keydown', (event) => {
        if (event.key === 'Escape' && field.getAttribute('aria-invalid')) { event.preventDefault(); restore(); }
    });
    state.parts.tools.replaceChildren(state.undoButton,
        element('span', { class: 'keep-list' }, element('label', { for: field.id, text: 'Keep' }), field, note),
        state.fitButton);
}

function setKept(state, index, kept) {
    const keep = new Set(state.keep);
    if (kept) keep.add(index); else keep.delete(index);
    setKeep(state, keep);
    // The Keep field shows the list the boxes now make, written short by the
    // module.
    const text = [...keep].sort((a, b) => a - b).join(',');
    tonemill.call('keepList', [text, state.preview.rows.length]).then((answer) => {
        if (answer.error || document.activeElement === state.keepField) return;
        state.keepText = answer.text;
        state.keepField.value = answer.text;
    });
}

function setKeep(state, keep) {
    const same = keep.size === state.keep.size && [...keep].every((index) => state.keep.has(index));
    state.keep = keep;
    if (state.keepBoxes) state.keepBoxes.forEach((box, i) => { box.checked = keep.has(i); });
    if (!same && state.fitted) markFitStale(state, 'what is kept has changed since');
}

// A fit shown for other kept colours or another palette is out of date: it
// says so, and cannot be applied until Fit runs again.
function markFitStale(state, why) {
    if (!state.fitted || state.fitted.stale) return;
    state.fitted.stale = true;
    if (state.fitApply) state.fitApply.disabled = true;
    if (state.fitStale) state.fitStale.textContent = `Out of date: ${why}. Fit again to apply it.`;
    if (state.fitStale) state.fitStale.hidden = false;
}

// Fits the palette as it stands, the kept colours kept, and shows the sheet
// before and after side by side until it is applied or discarded.
async function runFit(state) {
    // Fit stays enabled while it works (a button disabled under the focus
    // would drop the focus to the page's body); a second press waits.
    if (state.fitting) return;
    state.fitting = true;
    const keep = [...state.keep].sort((a, b) => a - b);
    state.parts.fit.replaceChildren(element('p', { class: 'wait', text: 'Fitting…' }));
    let answer;
    try {
        answer = await tonemill.call('fit', [state.workName, state.bytes, keep, cellSize, state.opened.pad], [], `Fitting ${state.name}`);
    } catch (failure) {
        state.fitting = false;
        state.parts.fit.replaceChildren(element('p', { class: 'wait',
            text: failure instanceof Cancelled ? 'Fit cancelled.' : `The fit failed: ${failure.message}` }));
        return;
    }
    state.fitting = false;
    if (!state.section.isConnected) return;
    state.fitted = { ...answer, keep, stale: false };
    state.parts.fit.replaceChildren(...fitView(state));
    state.parts.fit.querySelector('h3').focus();
}

function fitView(state) {
    const { fit, sheet, keep, message } = state.fitted;
    const heading = element('h3', { tabindex: '-1', text: keep.length ? `Fit, colours ${keep.join(', ')} kept` : 'Fit' });
    const discard = element('button', { type: 'button', text: 'Discard', onclick: () => {
        state.fitted = null;
        state.parts.fit.replaceChildren();
        state.fitButton.focus();
    } });
    if (fit.error) {
        return [heading, element('div', { class: 'error' }, element('p', { text: message })),
            element('div', { class: 'tools' }, discard)];
    }
    const figure = (caption, sheet) => {
        const canvas = element('canvas', { class: 'pixels', role: 'img', 'aria-label': `${caption}: swatch sheet` });
        drawPixels(canvas, sheet.width, sheet.height, sheet.rgba);
        const edges = fit.rows.map(() => element('span', { class: 'cell' }));
        return element('figure', {}, element('figcaption', { text: caption }),
            sheetFrame(sheet, canvas, element('div', { class: 'cells', 'aria-hidden': 'true' }, ...edges), sheet.width));
    };
    state.fitApply = element('button', { type: 'button', text: 'Apply', onclick: () => {
        pushHistory(state);
        state.gesture = false;
        changeColours(state, fit.rows.map((row) => row.fitted.slice()));
        state.fitted = null;
        state.parts.fit.replaceChildren();
        if (state.editing !== null) fillEditor(state, null);
        state.undoButton.disabled = false;
        state.undoButton.focus();
    } });
    state.fitStale = element('p', { class: 'stale', role: 'status', hidden: true });
    const titles = ['index', 'colour', 'fitted', 'entry', 'dE00 before', 'dE00 after'];
    const table = () => scroller(element('div', { class: 'table-wrap' }, element('table', { class: 'fit-table' },
        element('caption', { text: `The fit of ${state.name}, colour by colour` }),
        element('thead', {}, element('tr', {}, ...titles.map((title) => element('th', { scope: 'col', text: title })))),
        element('tbody', {}, ...fit.rows.map((row) => element('tr', { class: row.changed ? 'changed' : null },
            element('td', { text: String(row.index) }),
            element('td', {}, colourChip(row.colour), row.colour.join(' ')),
            element('td', {}, colourChip(row.fitted), row.fitted.join(' ')),
            element('td', { class: 'entry', text: row.entry }),
            element('td', { text: row.before }),
            element('td', { text: row.after })))))), `the fit of ${state.name}`);
    return [heading, state.fitStale,
        element('div', { class: 'side-by-side' }, figure('before', state.preview.sheet), figure('after', sheet)),
        element('p', { class: 'legend', text: 'In both, the top half of each cell is the palette\'s colour and the bottom half the console\'s.' }),
        element('p', { class: 'summary-line', text: fit.summary }),
        element('div', { class: 'tools' }, state.fitApply, discard,
            ...fit.outputs.map((output) => downloadButton(output.name, output.bytes))),
        fit.rows.length > foldAfterRows ? foldBuiltWhenOpened(`The fit of all ${fit.rows.length} colours`, table) : table(),
        element('details', {}, element('summary', { text: 'As tonemill-preview prints it' }),
            element('pre', { 'aria-label': 'fit report', tabindex: '0', text: fit.report }))];
}

// A fold whose content is made the first time it is opened: a long table
// that may never be looked at costs nothing until it is.
function foldBuiltWhenOpened(title, build) {
    const fold = element('details', { class: 'table-fold' }, element('summary', { text: title }));
    fold.addEventListener('toggle', () => { if (fold.open && fold.childElementCount === 1) fold.append(build()); });
    return fold;
}

// The image and its encoded colours: side by side where both fit the section
// at their own size or larger, else one over the other with a slider between
// them. Scaled to the section's width by a whole number when smaller, down
// to it when larger, or by the zoom chosen; pixels stay square and unsmoothed,
// a checkerboard behind the transparent ones.
function buildImage(state) {
    const { width, height } = state.preview.image;
    state.imageCanvases = ['original', 'encoded'].map((caption) => element('canvas', { class: 'pixels image', width, height,
        'data-width': width, 'data-height': height, role: 'img', 'aria-label': `${caption} ${state.name}` }));
    const [original, encoded] = state.imageCanvases;
    // Each frame scrolls when the zoom makes the image wider than it.
    const frames = state.imageCanvases.map((canvas, i) => scroller(element('div', { class: 'image-frame' }, canvas),
        `${i === 0 ? 'original' : 'encoded'} image, scrolls when zoomed`));
    const figures = frames.map((frame, i) => element('figure', { class: 'image-figure' },
        element('figcaption', { text: i === 0 ? 'original' : 'encoded, as the console shows it' }), frame));
    const slider = element('input', { type: 'range', min: '0', max: '100', value: '50',
        'aria-label': 'Before and after: original on the left, encoded on the right' });
    const overlay = scroller(element('div', { class: 'image-frame overlay' }), 'original and encoded image, scrolls when zoomed');
    const compare = element('figure', { class: 'image-figure compare', hidden: true },
        element('figcaption', { text: 'original on the left, encoded on the right' }), overlay, slider);
    const pair = element('div', { class: 'images' }, ...figures, compare);
    let zoom = 'fit';
    const zoomButtons = ['fit', 1, 2, 4, 8].map((level) => element('button', { type: 'button', class: 'zoom',
        'aria-pressed': String(level === zoom), text: level === 'fit' ? 'Fit' : `${level}×`,
        'aria-label': level === 'fit' ? 'Zoom to fit' : `Zoom ${level}×`,
        onclick: (event) => {
            zoom = level;
            for (const button of zoomButtons) button.setAttribute('aria-pressed', String(button === event.currentTarget));
            scale();
        } }));
    const zoomGroup = element('div', { class: 'zoom-group', role: 'group', 'aria-label': `Zoom of ${state.name}` }, ...zoomButtons);
    state.parts.view.append(element('div', { class: 'image-view' }, zoomGroup, pair));
    const gap = 16;
    const scale = () => {
        const room = pair.clientWidth;
        if (room === 0) return;
        const sideBySide = zoom === 'fit' ? (room - gap) / 2 >= width : (room - gap) / 2 >= width * zoom;
        let factor = zoom;
        if (zoom === 'fit') {
            const across = sideBySide ? (room - gap) / 2 : room;
            // Up by whole numbers while the image stays within the window's
            // height; down to the room when larger.
            const tall = Math.max(256, Math.floor(window.innerHeight * 0.75));
            factor = across >= width ? Math.max(1, Math.min(Math.floor(across / width), Math.floor(tall / height))) : across / width;
        }
        const across = Math.max(1, Math.round(width * factor));
        const down = Math.max(1, Math.round(height * factor));
        for (const canvas of state.imageCanvases) {
            canvas.style.width = `${across}px`;
            canvas.style.height = `${down}px`;
        }
        figures.forEach((figure) => { figure.hidden = !sideBySide; });
        compare.hidden = sideBySide;
        if (sideBySide) {
            frames.forEach((frame, i) => { if (state.imageCanvases[i].parentNode !== frame) frame.append(state.imageCanvases[i]); });
        } else if (original.parentNode !== overlay) {
            overlay.append(original, encoded);
        }
        pair.dataset.layout = sideBySide ? 'side-by-side' : 'slider';
        reveal();
        // The pixels at the size shown when smaller than the image's own,
        // else the image's own, which the page scales up square.
        showPixels(factor < 1 ? across : width, factor < 1 ? down : height);
    };
    let shown = '';
    let asked = 0;
    // A worker started after Cancel has not the image: it takes it in again
    // from the file's bytes, once for each change of size.
    const viewOf = async (across, down) => {
        const view = await tonemill.call('view', [state.id, across, down]);
        if (view) return view;
        await tonemill.call('takeImage', [state.id, state.name, state.opened.bytes, cellSize], [], `Showing ${state.name}`);
        return tonemill.call('view', [state.id, across, down]);
    };
    const showPixels = async (wantAcross, wantDown, again = true) => {
        const want = `${wantAcross}x${wantDown}`;
        if (want === shown) return;
        shown = want;
        const ask = ++asked;
        let view = null;
        let cancelled = false;
        try {
            view = await viewOf(wantAcross, wantDown);
        } catch (failure) {
            cancelled = failure instanceof Cancelled;
        }
        if (ask !== asked || !state.section.isConnected) return;
        if (!view) {
            // Not shown: asked for again at the next change of size, and at
            // once after a Cancel that ended the worker while it worked on it
            // (a Cancel of the taking-in itself is left as it is).
            shown = '';
            if (cancelled && again) showPixels(wantAcross, wantDown, false);
            return;
        }
        showBitmap(original, view.before);
        showBitmap(encoded, view.after);
        pair.dataset.shown = want;
    };
    const reveal = () => { encoded.style.setProperty('--reveal', `${slider.value}%`); };
    slider.addEventListener('input', reveal);
    new ResizeObserver(scale).observe(pair);
    scale();
}

openInput.addEventListener('change', () => {
    openFiles(openInput.files);
    openInput.value = '';
});

// Every file's outputs in one zip, each under a folder named after its input
// (numbered when two inputs share a name), made in the worker.
document.getElementById('download-all').addEventListener('click', async () => {
    const files = [];
    const folders = new Set();
    for (const state of sections) {
        if (!state.preview) continue;
        let folder = state.name;
        for (let n = 2; folders.has(folder); n++) folder = `${state.name} (${n})`;
        folders.add(folder);
        for (const { name, bytes } of await filesOf(state)) files.push({ path: `${folder}/${name}`, bytes });
    }
    if (files.length === 0) {
        statusLine.textContent = 'No file has anything to download yet.';
        return;
    }
    try {
        const zip = await tonemill.call('zip', [files], [], 'Making tonemill.zip');
        save('tonemill.zip', zip);
        for (const state of sections) state.saved = true;
        updateOverview();
    } catch (failure) {
        statusLine.textContent = failure instanceof Cancelled ? 'Download all cancelled.' : `The zip failed: ${failure.message}`;
    }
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
