// The editor of one colour: a picker, a hex field and a field for each of
// red, green and blue.
import { changeColours, popHistory, pushHistory } from './colours.mjs';
import { updateOverview } from './overview.mjs';
import { clampComponent, colourChip, element, setText } from './dom.mjs';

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

// An edit of one field, or one drag of the picker, is one gesture, from its
// first change to leaving the field: while it goes on, a valid value shows
// live and an invalid one shows the colour from before the gesture; it ends
// with the last valid value, or with the colour from before when the field is
// left invalid or Escape takes it back. Undo takes back a gesture as one step.
function beginGesture(state) {
    if (state.gesture) return;
    state.gesture = { before: state.colours[state.editing].slice(), pushed: false, saved: state.saved };
}

// Shows colour as the one being edited. The gesture has its undo step while,
// and only while, the colour differs from the one before it: the palette's
// undo and downloads are then the same whether the gesture goes on or ends.
function showColour(state, colour) {
    const index = state.editing;
    const gesture = state.gesture;
    if (state.colours[index].every((c, i) => c === colour[i])) return;
    const colours = state.colours.map((c) => c.slice());
    colours[index] = colour;
    if (colour.every((c, i) => c === gesture.before[i]) && gesture.pushed) {
        popHistory(state);
        gesture.pushed = false;
        changeColours(state, colours);
        state.saved = gesture.saved;
        updateOverview();
    } else {
        if (!gesture.pushed) {
            pushHistory(state, 'edited');
            gesture.pushed = true;
        }
        changeColours(state, colours);
    }
    state.undoButton.disabled = state.history.length === 0;
}

// Ends the gesture, with its last valid colour or, taken back, the one before.
function endGesture(state, takeBack) {
    if (!state.gesture) return;
    if (takeBack) showColour(state, state.gesture.before);
    state.gesture = null;
}

export function openEditor(state, index) {
    if (state.editing !== null) endGesture(state, false);
    if (state.editing !== null && state.cellMarks[state.editing]) state.cellMarks[state.editing].removeAttribute('aria-current');
    state.editing = index;
    state.gesture = null;
    state.cellMarks[index].setAttribute('aria-current', 'true');
    const id = `${state.id}-edit`;
    const note = element('p', { id: `${id}-note`, class: 'field-note editor-note', 'aria-live': 'polite' });
    const field = (label, name) => element('input', { type: 'text', inputmode: 'numeric', autocomplete: 'off',
        spellcheck: 'false', 'aria-label': label, 'data-name': name, size: '4', maxlength: '6', 'aria-describedby': note.id });
    const picker = element('input', { type: 'color', 'aria-label': 'colour' });
    const hex = element('input', { type: 'text', class: 'hex', autocomplete: 'off', spellcheck: 'false', 'aria-label': 'hex',
        size: '8', maxlength: '9', 'aria-describedby': note.id });
    const red = field('red'), green = field('green'), blue = field('blue');
    const info = element('p', { class: 'editor-info', 'aria-live': 'polite' });
    const range = element('p', { class: 'out-of-range' });
    state.editorFields = { picker, hex, red, green, blue, note, info, range };
    const components = [red, green, blue];

    // The field's value as the colour it asks for, or null when it is not one.
    const asked = (input) => {
        if (input === hex) return colourOfHex(hex.value);
        const value = componentOf(input.value);
        if (value === null) return null;
        const colour = state.gesture.before.map(clampComponent);
        colour[components.indexOf(input)] = value;
        return colour;
    };
    const rule = (input) => (input === hex ? '# and six digits 0-9 or A-F' : 'a whole number from 0 to 255');
    const typed = (input) => {
        beginGesture(state);
        const colour = asked(input);
        if (colour === null) {
            input.setAttribute('aria-invalid', 'true');
            note.textContent = `${input.getAttribute('aria-label')}: ${rule(input)}`;
            showColour(state, state.gesture.before);
        } else {
            input.removeAttribute('aria-invalid');
            note.textContent = '';
            showColour(state, colour);
        }
        fillEditor(state, input);
    };
    // Leaving the field, or Enter, ends the gesture; an invalid value is
    // refused, and the note says what was kept.
    const finish = (input) => {
        if (!state.gesture) return;
        const before = state.gesture.before;
        const refused = asked(input) === null ? input.value : null;
        endGesture(state, refused !== null);
        if (refused !== null) {
            const kept = input === hex ? hexOf(before).toUpperCase() : String(before[components.indexOf(input)]);
            note.textContent = `${input.getAttribute('aria-label')}: "${refused}" refused, ${kept} kept`;
        }
        fillEditor(state, null);
    };
    const closeEditor = () => {
        endGesture(state, false);
        state.cellMarks[index].removeAttribute('aria-current');
        state.editing = null;
        state.editor.replaceChildren();
        state.cellMarks[index].focus();
    };
    for (const input of [hex, red, green, blue]) {
        input.addEventListener('input', () => typed(input));
        input.addEventListener('blur', () => finish(input));
        // Selected on focus, by keyboard or pointer: the click that gave the
        // focus would otherwise put the caret in the text and keep it.
        let focusedNow = false;
        input.addEventListener('focus', () => { input.select(); focusedNow = true; });
        input.addEventListener('mouseup', (event) => { if (focusedNow) event.preventDefault(); focusedNow = false; });
        input.addEventListener('keydown', (event) => {
            focusedNow = false;
            if (event.key === 'Enter') {
                finish(input);
                input.select();
            } else if (event.key === 'Escape' && state.gesture) {
                // The first Escape takes back the gesture; the next one,
                // with nothing to take back, closes the editor.
                event.preventDefault();
                event.stopPropagation();
                endGesture(state, true);
                note.textContent = '';
                fillEditor(state, null);
                input.select();
            }
        });
    }
    picker.addEventListener('input', () => {
        beginGesture(state);
        note.textContent = '';
        showColour(state, colourOfHex(picker.value));
        fillEditor(state, picker);
    });
    picker.addEventListener('change', () => endGesture(state, false));
    const labelled = (text, input) => element('label', {}, element('span', { text }), input);
    const close = element('button', { type: 'button', text: 'Done', onclick: closeEditor });
    const editor = element('fieldset', { class: 'editor' },
        element('legend', { text: `Edit colour ${index}` }),
        element('div', { class: 'editor-fields' },
            labelled('colour', picker), labelled('hex', hex), labelled('red', red), labelled('green', green), labelled('blue', blue)),
        note, range, info, close);
    editor.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape' || event.defaultPrevented) return;
        event.preventDefault();
        closeEditor();
    });
    state.editor.replaceChildren(editor);
    fillEditor(state, null);
    updateEditorInfo(state);
    red.focus();
}

// Puts the colour in force into the editor's fields, except the one being
// typed in.
export function fillEditor(state, typing) {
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
export function updateEditorInfo(state) {
    const { info } = state.editorFields;
    const row = state.preview.rows[state.editing];
    if (!row) return;
    const text = `entry ${row.entry}, console shows ${row.encoded.join(' ')}, dE00 ${row.difference}`;
    if (info.dataset.text === text) return;
    info.dataset.text = text;
    info.replaceChildren('Entry ', element('strong', { text: row.entry }), ', console shows ', colourChip(row.encoded),
        row.encoded.join(' '), ', dE00 ', element('strong', { text: row.difference }));
}
