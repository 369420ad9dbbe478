// What tonemill prints and the array file it writes, as text on the page.
import { element, setLines, setText, statusLine } from './dom.mjs';

export function updateTexts(state) {
    const conversion = state.conversion;
    const failed = Boolean(state.answer.message);
    if (!conversion) return;
    if (!state.consoleText) {
        state.consoleText = element('pre', { 'aria-label': 'tonemill output', tabindex: '0' });
        state.arrayText = element('pre', { tabindex: '0' });
        state.arrayCaption = element('figcaption');
        const copy = element('button', { type: 'button', class: 'copy', text: 'Copy array text',
            onclick: () => copyText(state, state.arrayText.textContent) });
        state.arrayFigure = element('figure', {}, element('div', { class: 'caption-line' }, state.arrayCaption, copy), state.arrayText);
        state.consoleFigure = element('figure', {}, element('figcaption', { text: `tonemill ${state.name}` }), state.consoleText);
    }
    setLines(state.consoleText, conversion.console);
    if (conversion.arrayBytes) {
        setText(state.arrayCaption, conversion.arrayFileName);
        state.arrayText.setAttribute('aria-label', `array file ${conversion.arrayFileName}`);
        setLines(state.arrayText, conversion.arrayText);
    }
    // What tonemill printed for a file it refused goes with the programs'
    // words under the one message.
    const place = failed ? state.parts.messages.querySelector('details') : state.parts.texts;
    const wanted = conversion.arrayBytes ? [state.consoleFigure, state.arrayFigure] : [state.consoleFigure];
    if (place && (wanted.some((figure) => figure.parentNode !== place) || place.querySelectorAll(':scope > figure').length !== wanted.length)) {
        for (const figure of place.querySelectorAll(':scope > figure')) figure.remove();
        place.append(...wanted);
    }
}

async function copyText(state, text) {
    try {
        await navigator.clipboard.writeText(text);
        statusLine.textContent = `The array text of ${state.name} is on the clipboard.`;
    } catch {
        // Where the clipboard is closed to the page, the text is selected
        // for the keyboard's copy.
        const range = document.createRange();
        range.selectNodeContents(state.arrayText);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        statusLine.textContent = 'The clipboard is closed to this page: the array text is selected, copy it with the keyboard.';
    }
}
