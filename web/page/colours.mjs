// The colours in force of a palette being edited: each change asked of the
// worker without queueing, the output files asked for once the colours rest,
// and the undo history.
import { Cancelled, tonemill } from './bridge.mjs';
import { fillEditor } from './editor.mjs';
import { markFitStale } from './fit.mjs';
import { updateOverview } from './overview.mjs';
import { showMessage, update } from './sections.mjs';
import { cellSize } from './sheet.mjs';

// Takes in an answer of the worker for the file as it now stands.
export function receive(state, answer) {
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
export async function outputsNow(state) {
    // The answer for the colours in force first, when one is on its way.
    if (state.asking) await new Promise((resolve) => (state.waiters ||= []).push(resolve));
    clearTimeout(state.outputsTimer);
    if (!state.answer.quick) return state.answer;
    if (state.outputs) return state.outputs;
    const colours = state.colours;
    const opened = { name: state.name, bytes: state.opened.bytes };
    state.outputs = tonemill.call('edit', [state.opened.editName, colours, cellSize, opened, state.word]).then((answer) => {
        if (state.section.isConnected && state.colours === colours && !state.asking) {
            receive(state, answer);
            update(state);
        }
        return answer;
    });
    state.outputs.catch(() => { state.outputs = null; });
    return state.outputs;
}

export function changeColours(state, colours) {
    state.colours = colours;
    state.changed = true;
    // An indexed image's palette is the image's: it is painted anew.
    if (state.paintImage) state.paintImage();
    state.saved = false;
    if (state.fitted) markFitStale(state, 'the palette has changed since');
    requestColours(state);
    updateOverview();
}

// Keeps the colours in force for Undo, with what the palette was then:
// "edited", or "fitted" when a fit applied was its last change, the word in
// the names of the files it is offered as. word is what it is after.
export function pushHistory(state, word) {
    state.history.push({ colours: state.colours.map((colour) => colour.slice()), word: state.word });
    state.word = word;
}

// The colours of the last step kept, taken off the history.
export function popHistory(state) {
    const { colours, word } = state.history.pop();
    state.word = word;
    return colours;
}

export function undo(state) {
    if (state.history.length === 0) return;
    const colours = popHistory(state);
    state.gesture = null;
    changeColours(state, colours);
    if (state.editing !== null) fillEditor(state, null);
    // The button just pressed leaves the tab order when nothing is left to
    // undo: the focus goes on to Fit rather than to the page's body.
    const focused = document.activeElement === state.undoButton;
    state.undoButton.disabled = state.history.length === 0;
    if (state.undoButton.disabled && focused) state.fitButton.focus();
}
