// The tools under a palette: Undo, Keep and Fit, and the fit's result with
// Apply and Discard.
import { Cancelled, tonemill } from './bridge.mjs';
import { changeColours, pushHistory, undo } from './colours.mjs';
import { colourChip, element, foldBuiltWhenOpened, scroller, withScrollCue } from './dom.mjs';
import { downloadButton } from './downloads.mjs';
import { fillEditor } from './editor.mjs';
import { cellSize, drawPixels, sheetFrame } from './sheet.mjs';
import { foldAfterRows } from './table.mjs';

export function buildTools(state) {
    state.undoButton = element('button', { type: 'button', text: 'Undo', disabled: true, onclick: () => undo(state) });
    state.fitButton = element('button', { type: 'button', text: 'Fit to the hardware', onclick: () => runFit(state) });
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

export function setKept(state, index, kept) {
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
export function markFitStale(state, why) {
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
        pushHistory(state, 'fitted');
        state.gesture = null;
        changeColours(state, fit.rows.map((row) => row.fitted.slice()));
        state.fitted = null;
        state.parts.fit.replaceChildren();
        if (state.editing !== null) fillEditor(state, null);
        state.undoButton.disabled = false;
        state.undoButton.focus();
    } });
    state.fitStale = element('p', { class: 'stale', role: 'status', hidden: true });
    const titles = ['index', 'colour', 'fitted', 'entry', 'dE00 before', 'dE00 after'];
    const table = () => withScrollCue(scroller(element('div', { class: 'table-wrap' }, element('table', { class: 'fit-table' },
        element('caption', { text: `The fit of ${state.name}, colour by colour` }),
        element('thead', {}, element('tr', {}, ...titles.map((title) => element('th', { scope: 'col', text: title })))),
        element('tbody', {}, ...fit.rows.map((row) => element('tr', { class: row.changed ? 'changed' : null },
            element('td', { text: String(row.index) }),
            element('td', {}, colourChip(row.colour), row.colour.join(' ')),
            element('td', {}, colourChip(row.fitted), row.fitted.join(' ')),
            element('td', { class: 'entry', text: row.entry }),
            element('td', { text: row.before }),
            element('td', { text: row.after })))))), `the fit of ${state.name}`));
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
