// "Make a palette": a palette of N colours the console shows, made by the
// module from an image or from a palette of any count, as tonemill-preview
// --quantise makes it. The result shows the made image beside the original,
// offers the module's files, and opens the palette as a file of its own, to
// be edited and fitted like any palette. An image can be made into 16
// palettes of 16 for its 8 x 8 tiles, each tile's palette shown over it.
import { Cancelled, tonemill } from './bridge.mjs';
import { element } from './dom.mjs';
import { imageView } from './image.mjs';
import { cellSize } from './sheet.mjs';
import { downloadButton } from './downloads.mjs';

// The palettes for tiles the page offers: 16 of 16 colours, tiles of 8 x 8.
const tileGrid = '16x16';

// Set by the page's start: opens files as if chosen (sections.mjs).
let openMade = null;
export function whenMade(open) { openMade = open; }

// The controls: how many colours, dither, and colour 0 kept for a backdrop
// or transparent pixels. counts: the choices offered as buttons instead of a
// field (a palette the page cannot take as it is).
export function buildQuantise(state, counts = null) {
    const id = `${state.id}-quantise`;
    const note = element('p', { id: `${id}-note`, class: 'field-note', 'aria-live': 'polite' });
    const count = element('input', { type: 'number', id: `${id}-count`, min: '2', max: '256', step: '1', value: '16',
        inputmode: 'numeric', 'aria-describedby': note.id });
    const dither = element('input', { type: 'checkbox', id: `${id}-dither` });
    const reserve = element('input', { type: 'checkbox', id: `${id}-colour0` });
    const colour0 = element('input', { type: 'text', class: 'hex', id: `${id}-colour0-value`, value: '#000000', size: '8',
        autocomplete: 'off', spellcheck: 'false', 'aria-label': 'colour 0', disabled: true, 'aria-describedby': note.id });
    reserve.addEventListener('change', () => { colour0.disabled = !reserve.checked; });
    // An image can also be made into 16 palettes of 16, one for each tile.
    const tiled = element('input', { type: 'checkbox', id: `${id}-tiles` });
    tiled.addEventListener('change', () => { count.disabled = tiled.checked; });
    const make = (n) => makePalette(state, n, { dither: dither.checked, colour0: reserve.checked ? colour0.value : '',
        tiles: tiled.checked ? tileGrid : '' }, note);
    // A count that is no whole number is passed as 0, which the module
    // refuses in its own words.
    const typed = () => (Number.isInteger(count.valueAsNumber) ? count.valueAsNumber : 0);
    const buttons = counts ? counts.map((n) => element('button', { type: 'button', text: `Make a palette of ${n}`, onclick: () => make(n) })) :
        [element('button', { type: 'button', text: 'Make a palette', onclick: () => make(typed()) })];
    const fields = counts ? [] : [element('span', { class: 'choice' }, element('label', { for: count.id, text: 'Colours' }), count)];
    if (!counts && state.preview && state.preview.image) {
        fields.push(element('span', { class: 'choice' }, tiled, element('label', { for: tiled.id, text: '16 palettes of 16 for 8 x 8 tiles' })));
    }
    state.quantiseResult = element('div', { class: 'quantise-result' });
    return element('div', { class: 'quantise' },
        element('fieldset', { class: 'quantise-tools' }, element('legend', { text: 'Make a palette the console shows' }),
            ...fields,
            element('span', { class: 'choice' }, dither, element('label', { for: dither.id, text: 'Dither' })),
            element('span', { class: 'choice' }, reserve, element('label', { for: reserve.id, text: 'Keep colour 0 for' }), colour0),
            ...buttons, note),
        state.quantiseResult);
}

async function makePalette(state, n, options, note) {
    if (state.quantising) return;
    state.quantising = true;
    note.textContent = '';
    const place = state.quantiseResult;
    const what = options.tiles ? '16 palettes of 16' : `a palette of ${n}`;
    place.replaceChildren(element('p', { class: 'wait', text: `Making ${what}…` }));
    let made;
    try {
        made = await tonemill.call('quantise', [state.id, state.name, state.opened.bytes, options.tiles ? 0 : n, options, cellSize], [],
            `Making ${what} for ${state.name}`);
    } catch (failure) {
        place.replaceChildren(element('p', { class: 'wait',
            text: failure instanceof Cancelled ? 'Cancelled: no palette was made.' : `No palette was made: ${failure.message}` }));
        return;
    } finally {
        state.quantising = false;
    }
    if (!state.section.isConnected) return;
    if (made.error) {
        place.replaceChildren();
        note.textContent = made.error;
        return;
    }
    const heading = element('h3', { tabindex: '-1', text: `${what[0].toUpperCase()}${what.slice(1)} made from ${state.name}` });
    const parts = [heading, element('p', { class: 'summary-line', text: made.summary }),
        element('p', { class: 'palette-summary-line', text: made.paletteSummary })];
    if (made.image) {
        const key = `${state.id}:quantised`;
        const view = imageView({
            name: state.name, width: made.image.width, height: made.image.height, names: ['original', 'made'],
            captions: ['original', 'with the palette made, as the console shows it'],
            compareCaption: 'original on the left, with the palette made on the right',
            isShown: () => place.isConnected,
            viewOf: (across, down) => tonemill.call('view', [key, across, down]),
            tiles: made.tiles,
        });
        parts.push(view.element);
        queueMicrotask(view.rescale);
    }
    parts.push(element('div', { class: 'tools' }, ...made.outputs.map((output) => downloadButton(output.name, output.bytes))),
        element('details', {}, element('summary', { text: 'As tonemill-preview prints it' }),
            element('pre', { 'aria-label': 'the made palette\'s report', tabindex: '0', text: made.report })));
    place.replaceChildren(...parts);
    heading.focus();
    // The palette, to edit and fit, opened as a file of its own.
    const palette = made.outputs.find((output) => output.name.endsWith('.pal'));
    if (palette && openMade) openMade([new File([palette.bytes], palette.name)]);
}
