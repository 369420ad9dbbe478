// The page over the tonemill module. It turns chosen and dropped files, clicks
// and edits into calls of the module, and the module's answers into pixels,
// text and downloads. Every entry, colour, difference, line of text and output
// file comes from the module, which is tonemill's and tonemill-preview's own
// code: the page repeats none of their rules, so the two can never disagree.
'use strict';

// tonemill-preview's default --cell, so that the sheet drawn is the pixels of
// STEM.preview.png offered for download.
const cellSize = 32;
const conversionSuccess = 'TONEMILL conversion was successful';

const moduleReady = createTonemill();
const fileSections = document.getElementById('files');
const statusLine = document.getElementById('status');
const openInput = document.getElementById('open-files');

moduleReady.then(
    () => { statusLine.textContent = 'Ready.'; },
    (failure) => { statusLine.textContent = `The page could not start: ${failure}`; });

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

// Opens files in the order given: each gets its section at once, so the order
// on the page never depends on which file is read first.
async function openFiles(fileList) {
    const files = Array.from(fileList);
    const opened = files.map((file) => addSection(file.name));
    let M;
    try {
        M = await moduleReady;
    } catch (failure) {
        for (const state of opened) showFailure(state, `The page could not start: ${failure}`);
        return;
    }
    const mostInputBytes = M.limits().mostInputBytes;
    for (let i = 0; i < files.length; i++) {
        const state = opened[i];
        if (!state.section.isConnected) continue;  // closed while waiting
        // A file over the preview's limit is refused by its size, never read:
        // reading it could take more memory than the tab has.
        if (files[i].size > mostInputBytes) {
            showFailure(state, `tonemill-preview: ${state.name} is ${files[i].size} bytes, ` +
                `more than the ${mostInputBytes} bytes it reads`);
            continue;
        }
        let bytes;
        try {
            bytes = new Uint8Array(await files[i].arrayBuffer());
        } catch (failure) {
            showFailure(state, `The file could not be read: ${failure.message || failure}`);
            continue;
        }
        if (!state.section.isConnected) continue;
        state.M = M;
        state.original = bytes;
        // The module answers every input; should it fail all the same (out of
        // memory, say), only this file's section says so.
        try {
            load(state, bytes);
            render(state);
        } catch (failure) {
            showFailure(state, `The page could not work on this file: ${failure.message || failure}`);
        }
    }
}

function addSection(name) {
    const section = element('section', {'aria-label': name, class: 'file', 'aria-busy': 'true'});
    const state = {name, section, body: element('div', {class: 'body'}, element('p', {class: 'wait', text: 'Reading…'}))};
    const close = element('button', {type: 'button', class: 'close', 'aria-label': `Close ${name}`, text: 'Close',
        onclick: () => closeSection(state)});
    section.append(element('div', {class: 'file-head'}, element('h2', {text: name}), close), state.body);
    fileSections.append(section);
    return state;
}

// Removes a section; the keyboard focus goes to the next section's close
// button, or back to the file chooser.
function closeSection(state) {
    const next = state.section.nextElementSibling || state.section.previousElementSibling;
    state.section.remove();
    (next ? next.querySelector('button.close') : openInput).focus();
}

function showFailure(state, message) {
    state.section.removeAttribute('aria-busy');
    state.section.dataset.state = 'error';
    state.body.replaceChildren(element('div', {class: 'error'}, element('p', {text: message})));
}

// Runs the module over the bytes: the preview always, and tonemill itself on
// whatever the preview does not take as an array file or image, which is what
// it reads as a palette.
function load(state, bytes) {
    state.bytes = bytes;
    state.preview = state.M.preview(state.name, bytes, cellSize);
    const kind = state.preview.kind;
    state.conversion = kind === 'array' || kind === 'image' ? null : state.M.convert(state.name, bytes);
    state.fitted = null;
    if (state.colours === undefined && kind === 'palette') {
        state.colours = state.preview.rows.map((row) => row.colour.slice());
        state.history = [];
        state.keep = new Set();
        state.editing = null;
    }
}

// Re-runs the module on the palette written from these colours, so that every
// number shown after an edit is the core's.
function applyColours(state, colours) {
    state.colours = colours;
    load(state, state.history.length === 0 ? state.original : state.M.paletteText(colours));
    update(state);
}

function pushHistory(state) {
    state.history.push(state.colours.map((colour) => colour.slice()));
}

function undo(state) {
    if (state.history.length === 0) return;
    const colours = state.history.pop();
    state.gesture = false;
    applyColours(state, colours);
    if (state.editing !== null) fillEditor(state);
}

// Builds the section's body once for what the file is; later changes go
// through update(), which keeps the editor's fields (and their focus) alive.
function render(state) {
    const kind = state.preview.kind;
    state.section.removeAttribute('aria-busy');
    state.section.dataset.kind = kind || 'unknown';
    state.parts = {
        messages: element('div', {class: 'messages'}),
        summary: element('div', {class: 'summary'}),
        view: element('div', {class: 'view'}),
        tools: element('div', {class: 'tools'}),
        fit: element('div', {class: 'fit-result'}),
        downloads: element('div', {class: 'downloads', role: 'group', 'aria-label': `Downloads of ${state.name}`}),
        table: element('div', {class: 'table-wrap'}),
        texts: element('div', {class: 'texts'}),
    };
    const p = state.parts;
    state.body.replaceChildren(p.messages, p.summary, p.view, p.tools, p.downloads, p.fit, p.table, p.texts);
    if (state.preview.sheet) buildSheet(state);
    if (state.preview.image) buildImage(state);
    // A palette the preview refused has no colours to edit.
    if (kind === 'palette' && state.preview.rows.length > 0) buildTools(state);
    update(state);
}

function update(state) {
    const {preview, conversion} = state;
    const p = state.parts;
    state.section.dataset.state = preview.error ? 'error' : 'done';

    const messages = [];
    if (conversion && conversion.closing !== conversionSuccess) messages.push(`tonemill: ${conversion.closing}`);
    if (preview.error) messages.push(`tonemill-preview: ${preview.error}`);
    p.messages.replaceChildren(...(messages.length === 0 ? [] :
        [element('div', {class: 'error'}, ...messages.map((text) => element('p', {text})))]));

    p.summary.replaceChildren(
        ...(preview.summary ? [element('p', {class: 'summary-line', text: preview.summary})] : []),
        ...(preview.merges.length ? [element('ul', {class: 'merges', 'aria-label': 'merged colours'},
            ...preview.merges.map((line) => element('li', {text: line})))] : []),
        // What to do about a merge, where the page can do it.
        ...(preview.merges.length && preview.kind === 'palette' && typeof state.M.fit === 'function' ?
            [element('p', {class: 'hint', text: 'Merged colours look the same on the console: Fit gives each its own entry.'})] : []));

    if (preview.sheet && state.sheetCanvas) drawPixels(state.sheetCanvas, preview.sheet.width, preview.sheet.height, preview.sheet.rgba);
    if (state.cellButtons) {
        preview.rows.forEach((row, i) => {
            state.cellButtons[i].title = `colour ${row.index}: ${row.colour.join(' ')}, entry ${row.entry}`;
        });
    }
    if (preview.image && state.imageCanvases) {
        const {width, height, before, after} = preview.image;
        drawPixels(state.imageCanvases[0], width, height, before);
        drawPixels(state.imageCanvases[1], width, height, after);
    }
    if (state.undoButton) state.undoButton.disabled = state.history.length === 0;

    p.table.replaceChildren(...(preview.rows.length ? [table(state)] : []));
    p.downloads.replaceChildren(...downloads(state));
    p.texts.replaceChildren(...texts(state));
    p.fit.replaceChildren(...(state.fitted ? fitView(state) : []));
}

function downloads(state) {
    const buttons = [];
    const conversion = state.conversion;
    if (conversion && conversion.arrayBytes) buttons.push(downloadButton(conversion.arrayFileName, conversion.arrayBytes));
    for (const output of state.preview.outputs) buttons.push(downloadButton(output.name, output.bytes));
    if (state.history && state.history.length > 0) buttons.push(downloadButton(state.name, state.bytes));
    return buttons;
}

function downloadButton(name, bytes) {
    return element('button', {type: 'button', class: 'download', onclick: () => save(name, bytes)}, `Download ${name}`);
}

// Hands the bytes to the browser as a download; nothing leaves the computer.
function save(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const link = element('a', {href: url, download: name});
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function texts(state) {
    const parts = [];
    const conversion = state.conversion;
    if (conversion) {
        parts.push(element('figure', {},
            element('figcaption', {text: `tonemill ${state.name}`}),
            element('pre', {'aria-label': 'tonemill output', tabindex: '0', text: conversion.console})));
        if (conversion.arrayBytes) {
            parts.push(element('figure', {},
                element('figcaption', {text: conversion.arrayFileName}),
                element('pre', {'aria-label': `array file ${conversion.arrayFileName}`, tabindex: '0',
                    text: new TextDecoder().decode(conversion.arrayBytes)})));
        }
    }
    return parts;
}

function colourChip(colour) {
    return element('span', {class: 'chip', style: `background: rgb(${colour.join(',')})`, 'aria-hidden': 'true'});
}

// The preview's table: for an array file, which holds entries and no
// colours, its columns are index, entry and encoded, as the CLI prints them.
function table(state) {
    const editable = state.preview.kind === 'palette';
    const titles = editable ? ['index', 'colour', 'entry', 'encoded', 'dE00', 'keep'] : ['index', 'entry', 'encoded'];
    const head = element('tr', {}, ...titles.map((title) => element('th', {scope: 'col', text: title})));
    const body = element('tbody', {}, ...state.preview.rows.map((row) => {
        const cells = editable ? [
            element('td', {text: String(row.index)}),
            element('td', {}, colourChip(row.colour), row.colour.join(' ')),
            element('td', {class: 'entry', text: row.entry}),
            element('td', {}, colourChip(row.encoded), row.encoded.join(' ')),
            element('td', {class: 'difference', text: row.difference}),
        ] : [
            element('td', {text: String(row.index)}),
            element('td', {class: 'entry', text: row.entry}),
            element('td', {}, colourChip(row.encoded), row.encoded.join(' ')),
        ];
        if (editable) {
            cells.push(element('td', {}, element('input', {type: 'checkbox', 'aria-label': `Keep colour ${row.index}`,
                checked: state.keep.has(row.index),
                onchange: (event) => {
                    if (event.target.checked) state.keep.add(row.index);
                    else state.keep.delete(row.index);
                }})));
        }
        return element('tr', {class: row.merged ? 'merged' : null, title: row.merged ? 'merged with another colour' : null}, ...cells);
    }));
    return element('table', {}, element('caption', {text: `Colours of ${state.name}`}), element('thead', {}, head), body);
}

function drawPixels(canvas, width, height, rgba) {
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
    canvas.getContext('2d').putImageData(pixels, 0, 0);
}

// The swatch sheet at its own pixels, shown with square pixels at any width;
// for a palette each cell is a button over the canvas that opens the editor.
function buildSheet(state) {
    const {sheet, rows} = state.preview;
    if (!sheet) return;
    const canvas = element('canvas', {width: sheet.width, height: sheet.height, class: 'pixels',
        role: 'img', 'aria-label': `swatch sheet of ${state.name}: each cell the colour above, the encoded colour below`});
    const columns = sheet.width / cellSize;
    const frame = element('div', {class: 'sheet', style: `--columns: ${columns}; --rows: ${sheet.height / cellSize};` +
        `max-width: ${sheet.width * 1.5}px; aspect-ratio: ${sheet.width} / ${sheet.height}`}, canvas);
    state.sheetCanvas = canvas;
    if (state.preview.kind === 'palette') {
        state.cellButtons = rows.map((row) => element('button', {type: 'button', class: 'cell',
            'aria-label': `colour ${row.index}`, onclick: () => openEditor(state, row.index)}));
        // One tab stop for the whole sheet, the arrow keys moving between
        // cells, so that 256 cells do not stand between the keyboard and the
        // controls after them.
        state.cellButtons.forEach((button, i) => { button.tabIndex = i === 0 ? 0 : -1; });
        const cells = element('div', {class: 'cells', role: 'group', 'aria-label': `colours of ${state.name}`});
        cells.append(...state.cellButtons);
        cells.addEventListener('keydown', (event) => {
            const from = state.cellButtons.indexOf(document.activeElement);
            const steps = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns};
            let to = from + (steps[event.key] ?? 0);
            if (event.key === 'Home') to = 0;
            if (event.key === 'End') to = state.cellButtons.length - 1;
            if (from < 0 || to === from || to < 0 || to >= state.cellButtons.length) return;
            event.preventDefault();
            state.cellButtons[from].tabIndex = -1;
            state.cellButtons[to].tabIndex = 0;
            state.cellButtons[to].focus();
        });
        frame.append(cells);
    }
    state.editor = element('div', {class: 'editor-place'});
    state.parts.view.append(element('figure', {class: 'sheet-figure'}, frame), state.editor);
}

function openEditor(state, index) {
    state.editing = index;
    state.gesture = false;
    const field = (label) => element('input', {type: 'number', min: '0', max: '255', step: '1', inputmode: 'numeric',
        'aria-label': label});
    const picker = element('input', {type: 'color'});
    const red = field('red'), green = field('green'), blue = field('blue');
    state.editorFields = {picker, red, green, blue};
    const change = (colour) => {
        // One undo step per gesture: typing 255 or dragging the picker is one change.
        if (!state.gesture) pushHistory(state);
        state.gesture = true;
        const colours = state.colours.map((c) => c.slice());
        colours[index] = colour;
        applyColours(state, colours);
    };
    const fromFields = () => {
        if (![red, green, blue].every((input) => input.value !== '' && input.checkValidity())) return;
        change([red, green, blue].map((input) => input.valueAsNumber));
        picker.value = hexOf(state.colours[index]);
    };
    const fromPicker = () => {
        const hex = picker.value;
        const colour = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
        change(colour);
        [red.value, green.value, blue.value] = colour.map(String);
    };
    for (const input of [red, green, blue]) {
        input.addEventListener('input', fromFields);
        input.addEventListener('change', () => { state.gesture = false; });
    }
    picker.addEventListener('input', fromPicker);
    picker.addEventListener('change', () => { state.gesture = false; });
    const labelled = (text, input) => element('label', {}, element('span', {text}), input);
    const close = element('button', {type: 'button', text: 'Done', onclick: () => {
        state.editing = null;
        state.editor.replaceChildren();
        state.cellButtons[index].focus();
    }});
    state.editor.replaceChildren(element('fieldset', {class: 'editor'},
        element('legend', {text: `Edit colour ${index}`}),
        labelled('colour', picker), labelled('red', red), labelled('green', green), labelled('blue', blue), close));
    fillEditor(state);
    red.focus();
}

function fillEditor(state) {
    const {picker, red, green, blue} = state.editorFields;
    const colour = state.colours[state.editing];
    [red.value, green.value, blue.value] = colour.map(String);
    picker.value = hexOf(colour);
}

// The colour picker's #rrggbb; a colour read outside 0..255 shows its nearest.
function hexOf(colour) {
    return '#' + colour.map((c) => Math.min(255, Math.max(0, c)).toString(16).padStart(2, '0')).join('');
}

function buildTools(state) {
    state.undoButton = element('button', {type: 'button', text: 'Undo', onclick: () => undo(state)});
    const tools = [state.undoButton];
    if (typeof state.M.fit === 'function') {
        tools.push(element('button', {type: 'button', text: 'Fit', onclick: () => runFit(state)}));
    }
    state.parts.tools.replaceChildren(...tools);
}

// Fits the palette as it stands, the kept colours kept, and shows the sheet
// before and after side by side until it is applied or undone.
function runFit(state) {
    const keep = [...state.keep].sort((a, b) => a - b);
    const fit = state.M.fit(state.name, state.bytes, keep);
    const after = fit.error ? null : state.M.preview(state.name, fit.outputs[0].bytes, cellSize);
    state.fitted = {fit, after, keep};
    state.parts.fit.replaceChildren(...fitView(state));
    state.parts.fit.querySelector('h3').focus();
}

function fitView(state) {
    const {fit, after, keep} = state.fitted;
    const heading = element('h3', {tabindex: '-1', text: keep.length ?
        `Fit, colours ${keep.join(', ')} kept` : 'Fit'});
    if (fit.error) {
        return [heading, element('div', {class: 'error'}, element('p', {text: `tonemill-preview: ${fit.error}`}))];
    }
    const figure = (caption, sheet) => {
        const canvas = element('canvas', {class: 'pixels', role: 'img', 'aria-label': `${caption}: swatch sheet`});
        drawPixels(canvas, sheet.width, sheet.height, sheet.rgba);
        return element('figure', {}, element('figcaption', {text: caption}),
            element('div', {class: 'sheet', style: `max-width: ${sheet.width}px; aspect-ratio: ${sheet.width} / ${sheet.height}`}, canvas));
    };
    const apply = element('button', {type: 'button', text: 'Apply', onclick: () => {
        pushHistory(state);
        state.gesture = false;
        applyColours(state, fit.rows.map((row) => row.fitted.slice()));
        if (state.editing !== null) fillEditor(state);
        state.undoButton.focus();
    }});
    // Named apart from the section's Undo, which takes back edits.
    const discard = element('button', {type: 'button', text: 'Undo', 'aria-label': 'Undo fit', onclick: () => {
        state.fitted = null;
        state.parts.fit.replaceChildren();
        state.undoButton.focus();
    }});
    return [heading,
        element('div', {class: 'side-by-side'}, figure('before', state.preview.sheet), figure('after', after.sheet)),
        element('p', {class: 'summary-line', text: fit.summary}),
        element('pre', {'aria-label': 'fit report', tabindex: '0', text: fit.report}),
        element('div', {class: 'tools'}, apply, discard,
            ...fit.outputs.map((output) => downloadButton(output.name, output.bytes)))];
}

// The image and its encoded colours side by side, each scaled by the largest
// whole number that lets both fit the section, so every pixel stays square.
function buildImage(state) {
    const {width, height} = state.preview.image;
    state.imageCanvases = ['original', 'encoded'].map((caption) =>
        element('canvas', {class: 'pixels', width, height, role: 'img', 'aria-label': `${caption} ${state.name}`}));
    const figures = state.imageCanvases.map((canvas, i) => element('figure', {},
        element('figcaption', {text: i === 0 ? 'original' : 'encoded'}), element('div', {class: 'image-frame'}, canvas)));
    const pair = element('div', {class: 'side-by-side images'}, ...figures);
    state.parts.view.append(pair);
    const scale = () => {
        const room = pair.clientWidth;
        const across = room >= 2 * width + 16 ? (room - 16) / 2 : room;
        const factor = Math.max(1, Math.min(Math.floor(across / width), Math.floor(512 / height) || 1));
        for (const canvas of state.imageCanvases) {
            canvas.style.width = `${width * factor}px`;
            canvas.style.height = `${height * factor}px`;
        }
    };
    new ResizeObserver(scale).observe(pair);
    scale();
}

openInput.addEventListener('change', () => {
    openFiles(openInput.files);
    openInput.value = '';
});

// Files dropped anywhere on the page.
function carriesFiles(event) {
    return event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
}
document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
    document.body.classList.remove('dragging');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    openFiles(event.dataTransfer.files);
});
