// The preview's table of colours, or of an array file's entries.
import { chipBackground, colourChip, element, scroller, withScrollCue } from './dom.mjs';
import { setKept } from './fit.mjs';

// More rows than this fold the table, so that the page stays short.
export const foldAfterRows = 32;

// The preview's table: for an array file, which holds entries and no
// colours, its columns are index, entry and encoded, as the CLI prints them.
// A long table is folded; its rows change one by one as the answers do,
// and the indices of those that changed are given back. Its rows are laid
// out as rows of the same columns rather than by the table algorithm, which
// would measure all 256 rows again for each edit, and a row out of sight is
// neither laid out nor painted; the roles keep it a table for the reader.
export function updateTable(state) {
    const rows = state.preview.rows;
    if (rows.length === 0) {
        state.parts.table.replaceChildren();
        state.tableRows = null;
        return [];
    }
    const editable = Boolean(state.colours);
    if (!state.tableRows || state.tableRows.length !== rows.length) {
        const titles = editable ? ['index', 'colour', 'entry', 'encoded', 'dE00', 'keep'] : ['index', 'entry', 'encoded'];
        const head = element('tr', { role: 'row' }, ...titles.map((title) => element('th', { scope: 'col', role: 'columnheader', text: title })));
        state.tableRows = rows.map(() => element('tr', { role: 'row' }));
        state.rowKeys = rows.map(() => '');
        state.rowParts = rows.map(() => null);
        state.columnChars = '';
        state.keepBoxes = editable ? rows.map((row) => element('input', { type: 'checkbox',
            'aria-label': `Keep colour ${row.index}`, tabindex: row.index === 0 ? '0' : '-1',
            onchange: (event) => setKept(state, row.index, event.target.checked) })) : null;
        const body = element('tbody', { role: 'rowgroup' }, ...state.tableRows);
        if (editable) body.addEventListener('keydown', (event) => roveKeepBoxes(state, event));
        const caption = element('caption', { id: `${state.id}-table-caption`, text: `Colours of ${state.name}` });
        const table = state.rowsTable = element('table', { class: `rows-table ${editable ? 'of-colours' : 'of-entries'}`, role: 'table',
            'aria-labelledby': caption.id }, caption, element('thead', { role: 'rowgroup' }, head), body);
        const wrap = withScrollCue(scroller(element('div', { class: 'table-wrap' }, table), editable ? null : `table of ${state.name}`));
        if (rows.length > foldAfterRows) {
            state.parts.table.replaceChildren(element('details', { class: 'table-fold' },
                element('summary', { text: `Table of all ${rows.length} ${editable ? 'colours' : 'entries'}` }), wrap));
        } else {
            state.parts.table.replaceChildren(wrap);
        }
    }
    const changed = [];
    rows.forEach((row, i) => {
        const key = [row.colour, row.entry, row.encoded, row.difference, row.merged, row.mergedWith].join('|');
        if (state.rowKeys[i] === key) return;
        state.rowKeys[i] = key;
        changed.push(i);
        const tr = state.tableRows[i];
        // A row is made once; later answers change its texts and chips in
        // place, so that an edit's frame lays out and paints one row's text
        // rather than a row of new cells.
        const parts = state.rowParts[i] ||= fillRow(state, tr, row, editable);
        const texts = editable ? [row.colour.join(' '), row.entry, row.encoded.join(' '), row.difference] :
            [row.entry, row.encoded.join(' ')];
        const chips = editable ? [row.colour, row.encoded] : [row.encoded];
        parts.texts.forEach((text, at) => { if (text.data !== texts[at]) text.data = texts[at]; });
        parts.chips.forEach((chip, at) => {
            const background = chipBackground(chips[at]);
            if (chip.dataset.background !== background) {
                chip.dataset.background = background;
                chip.style.background = background;
            }
        });
        if (editable) state.keepBoxes[i].checked = state.keep.has(row.index);
        tr.classList.toggle('merged', Boolean(row.merged));
        if (row.merged) tr.title = `merged with ${row.mergedWith.join(', ')}`;
        else tr.removeAttribute('title');
    });
    if (changed.length) fitColumns(state, rows, editable);
    return changed;
}

// Sets each column as wide as its title and its longest text, in digits'
// widths, with a chip where it has one: the rows, laid out each on its own,
// then line up. It changes only when a longest text does.
function fitColumns(state, rows, editable) {
    const longest = (text) => Math.max(...rows.map((row) => text(row).length));
    const chars = [longest((row) => String(row.index)),
        ...(editable ? [longest((row) => row.colour.join(' '))] : []),
        longest((row) => row.entry), longest((row) => row.encoded.join(' ')),
        ...(editable ? [longest((row) => row.difference)] : [])];
    if (state.columnChars === chars.join()) return;
    state.columnChars = chars.join();
    const chip = ' + 1.25em + 2px';
    // The least width of each column's title, in the page's font; half a
    // digit more for the bold of a merged row.
    const column = (title, count, extra = '') => `calc(max(${title}em, ${count + 0.5}ch${extra}) + 2 * var(--cell-pad))`;
    const [index, colour, entry, encoded, difference] = editable ? chars : [chars[0], null, ...chars.slice(1)];
    const columns = editable ?
        [column(3.2, index), column(3.4, colour, chip), column(2.8, entry), column(4.2, encoded, chip), column(2.9, difference),
            'calc(max(2.6em, 24px) + 2 * var(--cell-pad))'] :
        [column(3.2, index), column(2.8, entry), column(4.2, encoded, chip)];
    state.rowsTable.style.setProperty('--columns', columns.join(' '));
}

// A row's cells, and the text nodes and chips that later answers change.
function fillRow(state, tr, row, editable) {
    const text = () => document.createTextNode('');
    const texts = editable ? [text(), text(), text(), text()] : [text(), text()];
    const chips = (editable ? [row.colour, row.encoded] : [row.encoded]).map(colourChip);
    const [colour, entry, encoded, difference] = editable ? texts : [null, ...texts];
    const [colourChipOf, encodedChip] = editable ? chips : [null, chips[0]];
    const cell = (attributes, ...children) => element('td', { role: 'cell', ...attributes }, ...children);
    tr.append(cell({ text: String(row.index) }),
        ...(editable ? [cell({}, colourChipOf, colour)] : []),
        cell({ class: 'entry' }, entry),
        cell({}, encodedChip, encoded),
        ...(editable ? [cell({ class: 'difference' }, difference), cell({ class: 'keep' }, state.keepBoxes[row.index])] : []));
    return { texts, chips };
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
