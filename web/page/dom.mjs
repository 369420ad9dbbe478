// The page's few shared elements and the helpers that make and fill elements.

export const statusLine = document.getElementById('status');
export const openInput = document.getElementById('open-files');
const announcer = document.getElementById('announce');

// element('p', {class: 'x', text: 'y', onclick: f}, child...) makes one element.
export function element(tag, attributes = {}, ...children) {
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

export function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
}

// Fills a long text, such as the array file of 256 entries, one line to a
// block: an edit that changes one line lays out that line alone. The text
// itself, and so what is copied, is the same as one text node's.
export function setLines(node, text) {
    const lines = text.match(/[^\n]*\n|[^\n]+$/g) || [];
    const blocks = node.children;
    if (blocks.length !== lines.length || node.childNodes.length !== blocks.length) {
        node.replaceChildren(...lines.map((line) => element('span', { class: 'line', text: line })));
        return;
    }
    lines.forEach((line, i) => {
        const lineText = blocks[i].firstChild;
        if (lineText.data !== line) lineText.data = line;
    });
}

export function announce(text) {
    // A change of text is what a screen reader reads out; the same text
    // twice would say nothing the second time.
    announcer.textContent = announcer.textContent === text ? `${text}\u00a0` : text;
}

export function chipBackground(colour) {
    return `rgb(${colour.map(clampComponent).join(',')})`;
}

export function colourChip(colour) {
    return element('span', { class: 'chip', style: `background: ${chipBackground(colour)}`, 'aria-hidden': 'true' });
}

// A box that scrolls on a narrow screen; one with nothing in it to focus
// takes the focus itself (label given), so that the keyboard can scroll it.
export function scroller(box, label) {
    if (label) {
        box.tabIndex = 0;
        box.setAttribute('role', 'region');
        box.setAttribute('aria-label', label);
    }
    return box;
}

// A box that may scroll sideways, in a frame that shades the edge past which
// more of it lies: on a phone, whose scroll bars stay hidden until touched,
// the shade is what shows that it scrolls.
export function withScrollCue(box) {
    const frame = element('div', { class: 'scroll-cue' }, box);
    const mark = () => {
        const more = box.scrollWidth - box.clientWidth;
        frame.toggleAttribute('data-more-before', more > 1 && box.scrollLeft > 1);
        frame.toggleAttribute('data-more-after', more > 1 && box.scrollLeft < more - 1);
    };
    box.addEventListener('scroll', mark, { passive: true });
    const watch = new ResizeObserver(mark);
    watch.observe(box);
    if (box.firstElementChild) watch.observe(box.firstElementChild);
    return frame;
}

export function clampComponent(c) {
    return Math.min(255, Math.max(0, c));
}

// A fold whose content is made the first time it is opened: a long table
// that may never be looked at costs nothing until it is.
export function foldBuiltWhenOpened(title, build) {
    const fold = element('details', { class: 'table-fold' }, element('summary', { text: title }));
    fold.addEventListener('toggle', () => { if (fold.open && fold.childElementCount === 1) fold.append(build()); });
    return fold;
}
