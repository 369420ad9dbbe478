// The preview's table of colours, or of an array file's entries.
import { colourChip, element, scroller, withScrollCue } from './dom.mjs';
import { setKept } from './fit.mjs';

// More rows than this fold the table, so that the page stays short.
export const foldAfterRows = 32;

// The preview's table: for an array file, which holds entries and no
// colours, its columns are index, entry and encoded, as the CLI prints them.
// A long table is folded; its rows change one by one as the answers do.
export function updateTable(state) {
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
        const wrap = withScrollCue(scroller(element('div', { class: 'table-wrap' }, table), editable ? null : `table of ${state.name}`));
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
