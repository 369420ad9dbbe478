// An image and its encoded colours, side by side or under a slider, zoomed.
import { Cancelled, tonemill } from './bridge.mjs';
import { element, scroller } from './dom.mjs';
import { cellSize } from './sheet.mjs';

// An image's pixels handed over by the worker, shown without a copy; the
// bitmap is spent.
function showBitmap(canvas, bitmap) {
    if (canvas.width !== bitmap.width) canvas.width = bitmap.width;
    if (canvas.height !== bitmap.height) canvas.height = bitmap.height;
    canvas.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
}

// The image and its encoded colours: side by side where both fit the section
// at their own size or larger, else one over the other with a slider between
// them. Scaled to the section's width by a whole number when smaller, down
// to it when larger, or by the zoom chosen; pixels stay square and unsmoothed,
// a checkerboard behind the transparent ones.
export function buildImage(state) {
    const { width, height } = state.preview.image;
    state.imageCanvases = ['original', 'encoded'].map((caption) => element('canvas', { class: 'pixels image', width, height,
        'data-width': width, 'data-height': height, role: 'img', 'aria-label': `${caption} ${state.name}` }));
    const [original, encoded] = state.imageCanvases;
    // Each frame scrolls when the zoom makes the image wider than it.
    const frames = state.imageCanvases.map((canvas, i) => scroller(element('div', { class: 'image-frame' }, canvas),
        `${i === 0 ? 'original' : 'encoded'} image, scrolls when zoomed`));
    const figures = frames.map((frame, i) => element('figure', { class: 'image-figure' },
        element('figcaption', { text: i === 0 ? 'original' : 'encoded, as the console shows it' }), frame));
    const slider = element('input', { type: 'range', min: '0', max: '100', value: '50',
        'aria-label': 'Before and after: original on the left, encoded on the right' });
    const overlay = scroller(element('div', { class: 'image-frame overlay' }), 'original and encoded image, scrolls when zoomed');
    const compare = element('figure', { class: 'image-figure compare', hidden: true },
        element('figcaption', { text: 'original on the left, encoded on the right' }), overlay, slider);
    const pair = element('div', { class: 'images' }, ...figures, compare);
    let zoom = 'fit';
    const zoomButtons = ['fit', 1, 2, 4, 8].map((level) => element('button', { type: 'button', class: 'zoom',
        'aria-pressed': String(level === zoom), text: level === 'fit' ? 'Whole image' : `${level}×`,
        'aria-label': level === 'fit' ? 'Zoom to the whole image' : `Zoom ${level}×`,
        onclick: (event) => {
            zoom = level;
            for (const button of zoomButtons) button.setAttribute('aria-pressed', String(button === event.currentTarget));
            scale();
        } }));
    const zoomGroup = element('div', { class: 'zoom-group', role: 'group', 'aria-label': `Zoom of ${state.name}` }, ...zoomButtons);
    state.parts.view.append(element('div', { class: 'image-view' }, zoomGroup, pair));
    const gap = 16;
    const scale = () => {
        const room = pair.clientWidth;
        if (room === 0) return;
        const sideBySide = zoom === 'fit' ? (room - gap) / 2 >= width : (room - gap) / 2 >= width * zoom;
        let factor = zoom;
        if (zoom === 'fit') {
            const across = sideBySide ? (room - gap) / 2 : room;
            // Up by whole numbers while the image stays within the window's
            // height; down to the room when larger.
            const tall = Math.max(256, Math.floor(window.innerHeight * 0.75));
            factor = across >= width ? Math.max(1, Math.min(Math.floor(across / width), Math.floor(tall / height))) : across / width;
        }
        const across = Math.max(1, Math.round(width * factor));
        const down = Math.max(1, Math.round(height * factor));
        for (const canvas of state.imageCanvases) {
            canvas.style.width = `${across}px`;
            canvas.style.height = `${down}px`;
        }
        figures.forEach((figure) => { figure.hidden = !sideBySide; });
        compare.hidden = sideBySide;
        if (sideBySide) {
            frames.forEach((frame, i) => { if (state.imageCanvases[i].parentNode !== frame) frame.append(state.imageCanvases[i]); });
        } else if (original.parentNode !== overlay) {
            overlay.append(original, encoded);
        }
        pair.dataset.layout = sideBySide ? 'side-by-side' : 'slider';
        reveal();
        // The pixels at the size shown when smaller than the image's own,
        // else the image's own, which the page scales up square.
        showPixels(factor < 1 ? across : width, factor < 1 ? down : height);
    };
    let shown = '';
    let asked = 0;
    let size = [width, height];
    // An indexed image painted with the colours in force, across x down:
    // the worker takes in its indices the first time.
    let painted = state.colours;
    const paintedView = async (colours, across, down) => {
        const view = await tonemill.call('paint', [state.id, colours, across, down]);
        if (view) return view;
        await tonemill.call('takeSprite', [state.id, state.opened.bytes], [], `Showing ${state.name}`);
        return tonemill.call('paint', [state.id, colours, across, down]);
    };
    // A worker started after Cancel has not the image: it takes it in again
    // from the file's bytes, once for each change of size, and paints it
    // again where its palette was edited.
    const viewOf = async (across, down) => {
        const view = await tonemill.call('view', [state.id, across, down]);
        if (view) return view;
        if (state.colours && painted !== state.opened.colours) return paintedView(painted, across, down);
        await tonemill.call('takeImage', [state.id, state.name, state.opened.bytes, cellSize], [], `Showing ${state.name}`);
        return tonemill.call('view', [state.id, across, down]);
    };
    // Every change of an indexed image's palette paints both images anew:
    // one call at a time, the newest colours after it, so that a drag of the
    // picker never queues up work.
    let painting = false;
    let paintAgain = false;
    if (state.colours) {
        state.opened.colours = state.colours;
        state.paintImage = async () => {
            if (painting) { paintAgain = true; return; }
            painting = true;
            const colours = state.colours;
            const [across, down] = size;
            const ask = ++asked;
            try {
                const view = await paintedView(colours, across, down);
                painted = colours;
                if (view && ask === asked && state.section.isConnected) {
                    showBitmap(original, view.before);
                    showBitmap(encoded, view.after);
                    shown = `${across}x${down}`;
                    pair.dataset.shown = shown;
                    pair.dataset.painted = String(Number(pair.dataset.painted || 0) + 1);
                } else if (ask !== asked) {
                    // A change of size came meanwhile: shown at it anew.
                    shown = '';
                    scale();
                }
            } catch (failure) {
                if (!(failure instanceof Cancelled)) throw failure;
            } finally {
                painting = false;
                if (paintAgain && state.section.isConnected) {
                    paintAgain = false;
                    state.paintImage();
                }
            }
        };
    }
    const showPixels = async (wantAcross, wantDown, again = true) => {
        size = [wantAcross, wantDown];
        const want = `${wantAcross}x${wantDown}`;
        if (want === shown) return;
        shown = want;
        const ask = ++asked;
        let view = null;
        let cancelled = false;
        try {
            view = await viewOf(wantAcross, wantDown);
        } catch (failure) {
            cancelled = failure instanceof Cancelled;
        }
        if (ask !== asked || !state.section.isConnected) return;
        if (!view) {
            // Not shown: asked for again at the next change of size, and at
            // once after a Cancel that ended the worker while it worked on it
            // (a Cancel of the taking-in itself is left as it is).
            shown = '';
            if (cancelled && again) showPixels(wantAcross, wantDown, false);
            return;
        }
        showBitmap(original, view.before);
        showBitmap(encoded, view.after);
        pair.dataset.shown = want;
    };
    const reveal = () => { encoded.style.setProperty('--reveal', `${slider.value}%`); };
    slider.addEventListener('input', reveal);
    new ResizeObserver(scale).observe(pair);
    scale();
}
