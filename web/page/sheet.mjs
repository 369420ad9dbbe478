// The swatch sheet: the preview's pixels with a cell laid over each colour.
import { element, scroller, withScrollCue } from './dom.mjs';
import { openEditor } from './editor.mjs';

// tonemill-preview's default --cell, so that the sheet drawn is the pixels of
// STEM.preview.png offered for download.
export const cellSize = 32;

// "colour 3, 52 38 92, merged with 7"; an array file's "entry 3, 0x30A8".
export function cellName(row, ofPalette) {
    const what = ofPalette ? `colour ${row.index}, ${row.colour.join(' ')}` : `entry ${row.index}, ${row.entry}`;
    return what + (row.mergedWith && row.mergedWith.length ? `, merged with ${row.mergedWith.join(', ')}` : '');
}

// A swatch sheet's pixels. A 2d context draws a sheet after an edit a frame
// sooner than a bitmap handed over by the worker would be shown.
export function drawPixels(canvas, width, height, rgba) {
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
    canvas.getContext('2d').putImageData(pixels, 0, 0);
}

// A swatch sheet's canvas at any width up to widest, its pixels square, with
// the cells laid over it in the sheet's grid, each edged.
export function sheetFrame(sheet, canvas, cells, widest) {
    return element('div', { class: 'sheet', style: `--columns: ${sheet.width / cellSize}; --rows: ${sheet.height / cellSize};` +
        `max-width: ${widest}px; aspect-ratio: ${sheet.width} / ${sheet.height}` }, canvas, cells);
}

// The swatch sheet at its own pixels, shown with square pixels at any width,
// each cell edged so that white shows on white and black on black; for a
// palette each cell is a button over the canvas that opens the editor.
export function buildSheet(state) {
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
        withScrollCue(scroller(element('div', { class: 'sheet-scroll' }, frame), editable ? null : `swatch sheet of ${state.name}`)),
        element('figcaption', { class: 'legend', text: legend })), state.editor);
}
