// The downloads of each section, and Download all as one zip.
import { Cancelled, tonemill } from './bridge.mjs';
import { outputsNow } from './colours.mjs';
import { element, statusLine } from './dom.mjs';
import { updateOverview } from './overview.mjs';
import { sections } from './sections.mjs';

// The download buttons, made again only when the names change, so that the
// keyboard focus on one survives an edit; each takes its bytes when pressed.
function outputsOf(state, answer = state.answer) {
    const files = [];
    const conversion = answer.conversion;
    if (conversion && conversion.arrayBytes) files.push({ name: conversion.arrayFileName, bytes: conversion.arrayBytes });
    // A quick answer after an edit has the same outputs as the last full one.
    const outputs = answer.quick ? state.outputNames : answer.preview.outputs;
    // An edit is downloaded as what the module read it as: a palette in
    // another format, or an image's palette, as its JASC-PAL.
    const edited = state.history.length > 0 ? state.opened.editName : null;
    for (const output of outputs) if (output !== edited && output.name !== edited) files.push(answer.quick ? { name: output } : output);
    if (edited) files.push({ name: edited, bytes: answer.bytes, edited: true });
    // The file in its own format with the colours in force (an indexed
    // image with its palette): a quick answer has the names of the last
    // full one.
    if (edited) {
        if (!answer.quick) state.ownFormatNames = (answer.ownFormat || []).map((output) => output.name);
        for (const output of answer.quick ? state.ownFormatNames || [] : answer.ownFormat || []) {
            files.push(answer.quick ? { name: output, edited: true } : { ...output, edited: true });
        }
    }
    return files;
}

// The files of a section with their bytes, the output files asked for first
// where an edit has not yet brought them.
async function filesOf(state) {
    return outputsOf(state, await outputsNow(state));
}

export function updateDownloads(state) {
    if (!state.answer.quick) state.outputNames = state.answer.preview.outputs.map((output) => output.name);
    const names = outputsOf(state).map((file) => file.name);
    if (state.downloadNames === names.join('\n')) return;
    state.downloadNames = names.join('\n');
    const hadFocus = state.parts.downloads.contains(document.activeElement);
    state.parts.downloads.replaceChildren(...names.map((name) => downloadButton(name, async () => {
        const file = (await filesOf(state)).find((f) => f.name === name);
        if (file && file.edited) {
            state.saved = true;
            updateOverview();
        }
        return file && file.bytes;
    })));
    if (hadFocus) (state.parts.downloads.querySelector('button') || state.heading).focus();
}

export function downloadButton(name, bytes) {
    return element('button', { type: 'button', class: 'download',
        onclick: async () => save(name, typeof bytes === 'function' ? await bytes() : bytes) }, `Download ${name}`);
}

// Hands the bytes to the browser as a download; nothing leaves the computer.
function save(name, bytes) {
    if (!bytes) return;
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Every file's outputs in one zip, each under a folder named after its input
// (numbered when two inputs share a name), made in the worker.
document.getElementById('download-all').addEventListener('click', async () => {
    const files = [];
    const folders = new Set();
    for (const state of sections) {
        if (!state.preview) continue;
        let folder = state.name;
        for (let n = 2; folders.has(folder); n++) folder = `${state.name} (${n})`;
        folders.add(folder);
        for (const { name, bytes } of await filesOf(state)) files.push({ path: `${folder}/${name}`, bytes });
    }
    if (files.length === 0) {
        statusLine.textContent = 'No file has anything to download yet.';
        return;
    }
    try {
        const zip = await tonemill.call('zip', [files], [], 'Making tonemill.zip');
        save('tonemill.zip', zip);
        for (const state of sections) state.saved = true;
        updateOverview();
    } catch (failure) {
        statusLine.textContent = failure instanceof Cancelled ? 'Download all cancelled.' : `The zip failed: ${failure.message}`;
    }
});
