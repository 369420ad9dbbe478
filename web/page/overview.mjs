// The overview: every open file with what it is and what it holds now.
import { element, setText } from './dom.mjs';
import { sections, unsaved } from './sections.mjs';

const overview = document.getElementById('overview');
const overviewList = document.getElementById('overview-list');

// The summary line or message of a file without the file's name before it.
export function withoutName(state) {
    const text = state.overviewText;
    // After an edit the module reads the palette by the name of the JASC-PAL
    // it was made into; the file is still the one opened.
    for (const name of [state.name, state.workName]) {
        if (name && text.startsWith(`${name}: `)) return text.slice(name.length + 2);
    }
    return text;
}

// The overview: each open file with its state, a link to its section.
export function updateOverview() {
    overview.hidden = sections.length === 0;
    const items = sections.map((state) => {
        let item = state.overviewItem;
        if (!item) {
            state.overviewLink = element('a', { href: `#${state.id}`, text: state.name });
            state.overviewState = element('span', { class: 'overview-state' });
            item = state.overviewItem = element('li', {}, state.overviewLink, state.overviewState);
        }
        const edited = state.history.length ? (unsaved(state) ? ' (edited, not downloaded)' : ' (edited)') : '';
        setText(state.overviewState, `: ${withoutName(state)}${edited}`);
        item.dataset.state = state.section.dataset.state || 'reading';
        return item;
    });
    if (overviewList.children.length !== items.length || items.some((item, i) => overviewList.children[i] !== item)) {
        overviewList.replaceChildren(...items);
    }
}
