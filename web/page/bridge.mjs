// The bridge to the worker that runs the tonemill module: calls queued one
// after another, answers matched to calls, and the progress line with Cancel.
import { openInput } from './dom.mjs';

const workBar = document.getElementById('work');
const workText = document.getElementById('work-text');

export class Cancelled extends Error {}

// The bridge to the worker: calls queued one after another, answers matched
// to calls; Cancel ends the worker, with every call still waiting, and starts
// a fresh one.
export const tonemill = (() => {
    let worker = null;
    let ready = null;
    let nextId = 1;
    const waiting = new Map();
    function start() {
        const text = document.getElementById('tonemill-worker').textContent;
        const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
        worker = new Worker(url);
        ready = new Promise((resolve, reject) => {
            worker.onmessage = ({ data }) => {
                if (data.ready) { URL.revokeObjectURL(url); resolve(data); return; }
                if (data.failed) { reject(new Error(data.failed)); return; }
                const call = waiting.get(data.id);
                if (!call) return;
                waiting.delete(data.id);
                if ('error' in data) call.reject(new Error(data.error));
                else call.resolve(data.result);
                showWork();
            };
            worker.onerror = (event) => {
                event.preventDefault();
                const failure = new Error(event.message || 'the worker could not start');
                reject(failure);
                for (const call of waiting.values()) call.reject(failure);
                waiting.clear();
                showWork();
            };
        });
        ready.catch(() => {});
    }
    return {
        ready() {
            if (!worker) start();
            return ready;
        },
        // label: what the call is doing, for the progress line; null for the
        // quick calls of an edit, which show no progress.
        call(name, args, transfer = [], label = null) {
            if (!worker) start();
            return new Promise((resolve, reject) => {
                const id = nextId++;
                waiting.set(id, { resolve, reject, label, since: performance.now() });
                worker.postMessage({ id, call: name, args }, transfer);
                showWork();
            });
        },
        cancel() {
            if (!worker) return;
            worker.terminate();
            worker = null;
            const calls = [...waiting.values()];
            waiting.clear();
            for (const call of calls) call.reject(new Cancelled('cancelled'));
            start();
            showWork();
        },
        labels: () => [...waiting.values()].filter((call) => call.label).map((call) => call.label),
    };
})();

// The progress line: shown when long work has gone on for a moment, with
// what is being done and a Cancel button.
let workTimer = null;

function showWork() {
    const labels = tonemill.labels();
    if (labels.length === 0) {
        clearTimeout(workTimer);
        workTimer = null;
        if (!workBar.hidden) {
            const hadFocus = workBar.contains(document.activeElement);
            workBar.hidden = true;
            if (hadFocus) openInput.focus();
        }
        return;
    }
    workText.textContent = labels.length === 1 ? `${labels[0]}…` : `${labels[0]}… (${labels.length - 1} more waiting)`;
    if (workBar.hidden && workTimer === null) {
        workTimer = setTimeout(() => {
            workTimer = null;
            if (tonemill.labels().length) workBar.hidden = false;
        }, 250);
    }
}

document.getElementById('cancel').addEventListener('click', () => tonemill.cancel());
