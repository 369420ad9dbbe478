// The editor of one colour: a picker, a hex field and a field for each of
// red, green and blue.
import { changeColours, pushHistory } from './colours.mjs';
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

export function openEditor(state, index) {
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
