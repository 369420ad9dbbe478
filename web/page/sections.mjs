// A file's section, from opening to closing: reading the file, drawing its
// parts once, and updating only what each later answer changed.
import { Cancelled, tonemill } from './bridge.mjs';
import { receive } from './colours.mjs';
import { announce, element, openInput, statusLine } from './dom.mjs';
import { updateDownloads } from './downloads.mjs';
import { updateEditorInfo } from './editor.mjs';
import { buildTools } from './fit.mjs';
import { buildImage } from './image.mjs';
import { buildQuantise, whenMade } from './quantise.mjs';
import { updateOverview, withoutName } from './overview.mjs';
import { buildSheet, cellName, cellSize, drawPixels } from './sheet.mjs';
import { updateTable } from './table.mjs';
import { updateTexts } from './texts.mjs';

const fileSections = document.getElementById('files');
export const sections = [];
let sectionCount = 0;

// Opens files in the order given: each gets its section at once, so the order
// on the page never depends on which file is read first.
// A palette made on the page opens as a file of its own.
whenMade((files) => openFiles(files));

export async function openFiles(fileList) {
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
    const cancelled = shown.filter((state) => state.cancelled).length;
    let said;
    if (shown.length === 1) said = cancelled ? shown[0].overviewText : `${shown[0].name} opened: ${withoutName(shown[0])}`;
    else {
        said = `${(shown.length - cancelled).toLocaleString('en')} files opened` +
            (faulty > cancelled ? `, ${faulty - cancelled} with a problem` : '') +
            (cancelled ? `, ${cancelled.toLocaleString('en')} cancelled` : '');
    }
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
        state.cancelled = failure instanceof Cancelled;
        showFailure(state, state.cancelled ? `Cancelled: ${state.name} was not opened.` :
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
        id, name, section, heading, overviewText: 'reading…', history: [], word: 'edited', keep: new Set(), editing: null,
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
export function unsaved(state) {
    return state.history.length > 0 && !state.saved;
}

function removeSection(state) {
    if (state.imageCanvases || state.quantiseResult) tonemill.call('forget', [state.id]).catch(() => {});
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

export function closeAll() {
    const edited = sections.filter(unsaved).map((state) => state.name);
    if (edited.length && !confirm(`${edited.join(', ')} ${edited.length === 1 ? 'has' : 'have'} changes not downloaded. ` +
        'Close every file and lose them?')) return;
    for (const state of [...sections]) removeSection(state);
    updateOverview();
    statusLine.textContent = 'Every file closed.';
    openInput.focus();
}

function showFailure(state, message) {
    state.section.removeAttribute('aria-busy');
    state.section.dataset.state = 'error';
    state.overviewText = message;
    state.body.replaceChildren(element('div', { class: 'error' }, element('p', { text: message })));
    updateOverview();
}

export function showMessage(state, text) {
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
        quantise: element('div', { class: 'quantise-place' }),
        table: element('div', { class: 'table-place' }),
        texts: element('div', { class: 'texts' }),
    };
    const p = state.parts;
    state.body.replaceChildren(p.messages, p.pad, p.summary, p.view, p.tools, p.downloads, p.fit, p.quantise, p.table, p.texts);
    if (state.answer.canPad || state.answer.pad) buildPad(state);
    if (state.preview.sheet) buildSheet(state);
    if (state.preview.image) buildImage(state);
    if (state.colours) buildTools(state);
    // A palette can be made from an image, or from a palette of any count;
    // one the page cannot take as it is offers the two counts it could.
    if (state.answer.canQuantise) p.quantise.append(buildQuantise(state, state.answer.message ? [16, 256] : null));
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
        for (const key of ['colours', 'fitted', 'tableRows', 'rowKeys', 'rowParts', 'rowsTable', 'columnChars', 'keepBoxes', 'sheetCanvas', 'cellMarks', 'consoleText',
            'arrayText', 'arrayCaption', 'arrayFigure', 'consoleFigure', 'messageKey', 'summaryKey', 'downloadNames',
            'outputNames', 'undoButton', 'fitButton', 'imageCanvases', 'outputs', 'ownFormatNames', 'paintImage', 'quantiseResult', 'quantising']) delete state[key];
        state.history = [];
        state.word = 'edited';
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
        text: `Fill up to ${state.answer.pad ? state.preview.rows.length : state.answer.padCount} with copies of the last colour` }));
}

export function update(state) {
    const { preview, conversion, answer } = state;
    const p = state.parts;
    state.section.dataset.state = answer.message ? 'error' : 'done';
    state.overviewText = answer.message || preview.summary;
    // After an edit, once its full answer is in, the status line says what
    // the file holds now.
    if (state.changed && !answer.quick && state.section.isConnected) {
        statusLine.textContent = `${state.name} ${state.history.length ? 'edited' : 'as opened'}: ${withoutName(state)}`;
    }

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

    const summaryKey = `${preview.summary}\n${preview.paletteSummary}\n${preview.note}\n${preview.merges.join('\n')}`;
    if (state.summaryKey !== summaryKey) {
        state.summaryKey = summaryKey;
        p.summary.replaceChildren(
            ...(preview.summary ? [element('p', { class: 'summary-line', text: preview.summary })] : []),
            // An indexed PNG's palette has its own line.
            ...(preview.paletteSummary && preview.paletteSummary !== preview.summary ?
                [element('p', { class: 'palette-summary-line', text: preview.paletteSummary })] : []),
            // What the file holds that is read otherwise than it may look,
            // such as colour lines missing and read as black.
            ...(preview.note ? [element('p', { class: 'file-note', text: `${state.name} ${preview.note}.` })] : []),
            ...(preview.merges.length ? [element('ul', { class: 'merges', 'aria-label': 'merged colours' },
                ...preview.merges.map((line) => element('li', { text: line })))] : []),
            // What to do about a merge, where the page can do it.
            ...(preview.merges.length && state.colours ?
                [element('p', { class: 'hint', text: 'Merged colours look the same on the console: Fit to the hardware gives each its own entry.' })] : []),
            ...(preview.rows.length && preview.kind !== 'array' ? [element('p', { class: 'legend',
                text: 'dE00 is how far the console\'s colour is from yours: below 1 it is hard to see, above 5 plain to see.' })] : []));
    }

    if (preview.sheet && state.sheetCanvas) drawPixels(state.sheetCanvas, preview.sheet.width, preview.sheet.height, preview.sheet.rgba);
    if (state.undoButton) state.undoButton.disabled = state.history.length === 0;

    // The cells of the sheet are named as their rows of the table change.
    const changedRows = updateTable(state);
    if (state.cellMarks) {
        for (const i of changedRows) state.cellMarks[i].setAttribute('aria-label', cellName(preview.rows[i], Boolean(state.colours)));
    }
    updateDownloads(state);
    updateTexts(state);
    if (state.editing !== null) updateEditorInfo(state);
    updateOverview();
}
