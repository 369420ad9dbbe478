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

// Two images of one size, before and after, side by side where both fit
// their place at their own size or larger, else one over the other with a
// slider between them. Scaled to the place's width by a whole number when
// smaller, down to it when larger, or by the zoom chosen; pixels stay square
// and unsmoothed, a checkerboard behind the transparent ones. viewOf(across,
// down) gives the pixels at that size ({ before, after } bitmaps) or null.
// tiles, for an image made in palettes for tiles: { width, height, palettes },
// each tile's palette number row by row, offered as a grid over the second
// image. Gives { element, canvases, show(view, across, down), size(), rescale() }.
export function imageView({ name, width, height, names, captions, compareCaption, isShown, viewOf, tiles = null }) {
    const canvases = names.map((what) => element('canvas', { class: 'pixels image', width, height,
        'data-width': width, 'data-height': height, role: 'img', 'aria-label': `${what} ${name}` }));
    const [original, encoded] = canvases;
    // Each frame scrolls when the zoom makes the image wider than it.
    const frames = canvases.map((canvas, i) => scroller(element('div', { class: 'image-frame' }, canvas),
        `${names[i]} image, scrolls when zoomed`));
    const figures = frames.map((frame, i) => element('figure', { class: 'image-figure' },
        element('figcaption', { text: captions[i] }), frame));
    const slider = element('input', { type: 'range', min: '0', max: '100', value: '50',
        'aria-label': `Before and after: ${compareCaption}` });
    const overlay = scroller(element('div', { class: 'image-frame overlay' }), `${names.join(' and ')} image, scrolls when zoomed`);
    const compare = element('figure', { class: 'image-figure compare', hidden: true },
        element('figcaption', { text: compareCaption }), overlay, slider);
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
    const zoomGroup = element('div', { class: 'zoom-group', role: 'group', 'aria-label': `Zoom of ${name}` }, ...zoomButtons);
    const grid = tiles ? tileGrid(tiles, width, height, encoded, `${names[1]} ${name}`) : null;
    const gap = 16;
    let shown = '';
    let asked = 0;
    let size = [width, height];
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
        for (const canvas of canvases) {
            canvas.style.width = `${across}px`;
            canvas.style.height = `${down}px`;
        }
        figures.forEach((figure) => { figure.hidden = !sideBySide; });
        compare.hidden = sideBySide;
        if (sideBySide) {
            frames.forEach((frame, i) => { if (canvases[i].parentNode !== frame) frame.append(canvases[i]); });
        } else if (original.parentNode !== overlay) {
            overlay.append(original, encoded);
        }
        pair.dataset.layout = sideBySide ? 'side-by-side' : 'slider';
        if (grid) grid.draw();
        reveal();
        // The pixels at the size shown when smaller than the image's own,
        // else the image's own, which the page scales up square.
        showPixels(factor < 1 ? across : width, factor < 1 ? down : height);
    };
    const show = (view, across, down) => {
        showBitmap(original, view.before);
        showBitmap(encoded, view.after);
        shown = `${across}x${down}`;
        pair.dataset.shown = shown;
    };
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
        if (ask !== asked || !isShown()) return;
        if (!view) {
            // Not shown: asked for again at the next change of size, and at
            // once after a Cancel that ended the worker while it worked on it
            // (a Cancel of the taking-in itself is left as it is).
            shown = '';
            if (cancelled && again) showPixels(wantAcross, wantDown, false);
            return;
        }
        show(view, wantAcross, wantDown);
    };
    // On the frame, so that the tiles' grid over the encoded image follows it too.
    const reveal = () => { overlay.style.setProperty('--reveal', `${slider.value}%`); };
    slider.addEventListener('input', reveal);
    new ResizeObserver(scale).observe(pair);
    return {
        element: element('div', { class: 'image-view' }, zoomGroup, ...(grid ? [grid.toggle] : []), pair),
        canvases,
        pair,
        size: () => size,
        // Shown anew at the size in force, as its pixels changed; a call
        // that size changes meanwhile loses to the one for the new size.
        show(view, across, down) {
            if (size[0] !== across || size[1] !== down) { shown = ''; scale(); return; }
            ++asked;
            show(view, across, down);
        },
        rescale: scale,
    };
}

// The tiles of an image made in palettes for tiles, drawn over its canvas
// when asked for: each tile edged, and its palette's number in it where the
// tile is shown large enough to read it. Gives { toggle, draw() }.
function tileGrid(tiles, width, height, under, what) {
    const across = width / tiles.width;
    const used = new Set(tiles.palettes).size;
    const canvas = element('canvas', { class: 'tile-grid', role: 'img', hidden: true,
        'aria-label': `tiles of the ${what}: ${tiles.palettes.length} tiles of ${tiles.width} x ${tiles.height} on ${used} ` +
            `palette${used === 1 ? '' : 's'}, each with its palette's number` });
    const box = element('input', { type: 'checkbox' });
    const toggle = element('label', { class: 'choice tile-toggle' }, box, ' Show the tiles and their palettes');
    const draw = () => {
        canvas.hidden = !box.checked;
        if (canvas.hidden) return;
        // Over the image wherever it stands: beside the other, or under the slider.
        if (canvas.previousSibling !== under) under.after(canvas);
        const shownAcross = parseFloat(under.style.width) || width;
        const shownDown = parseFloat(under.style.height) || height;
        // The canvas's pixels at the screen's own, within what a canvas may hold.
        const ratio = Math.min(window.devicePixelRatio || 1, Math.sqrt(16e6 / (shownAcross * shownDown)));
        canvas.width = Math.max(1, Math.round(shownAcross * ratio));
        canvas.height = Math.max(1, Math.round(shownDown * ratio));
        canvas.style.width = `${shownAcross}px`;
        canvas.style.height = `${shownDown}px`;
        const g = canvas.getContext('2d');
        g.scale(ratio, ratio);
        const tileAcross = tiles.width * shownAcross / width;
        const tileDown = tiles.height * shownDown / height;
        // Dark under light, so that the grid shows on any colour.
        g.lineWidth = 1 / ratio;
        for (const [style, offset] of [['rgba(0, 0, 0, 0.6)', 1 / ratio], ['rgba(255, 255, 255, 0.8)', 0]]) {
            g.strokeStyle = style;
            g.beginPath();
            for (let x = 0; x <= shownAcross + 0.5; x += tileAcross) { g.moveTo(x + offset, 0); g.lineTo(x + offset, shownDown); }
            for (let y = 0; y <= shownDown + 0.5; y += tileDown) { g.moveTo(0, y + offset); g.lineTo(shownAcross, y + offset); }
            g.stroke();
        }
        // Two digits fit a tile of 16 pixels on the screen; smaller ones show
        // only their edges.
        const side = Math.min(tileAcross, tileDown);
        if (side < 16 || tiles.palettes.length > 16384) return;
        g.font = `${Math.min(16, Math.floor(side * 0.45))}px ui-monospace, Menlo, Consolas, monospace`;
        g.textAlign = 'center';
        g.textBaseline = 'middle';
        g.lineWidth = 1.5;
        g.lineJoin = 'round';
        g.strokeStyle = 'rgba(0, 0, 0, 0.85)';
        g.fillStyle = '#fff';
        tiles.palettes.forEach((palette, i) => {
            const x = (i % across + 0.5) * tileAcross;
            const y = (Math.floor(i / across) + 0.5) * tileDown;
            g.strokeText(String(palette), x, y);
            g.fillText(String(palette), x, y);
        });
    };
    box.addEventListener('change', draw);
    return { toggle, draw };
}

// A file's image and its encoded colours. An indexed image's palette is the
// image's: every change of it paints both anew (state.paintImage).
export function buildImage(state) {
    const { width, height } = state.preview.image;
    // An indexed image painted with the colours in force, across x down:
    // the worker takes in its indices the first time.
    let painted = state.colours;
    const paintedView = async (colours, across, down) => {
        const view = await tonemill.call('paint', [state.id, colours, across, down]);
        if (view) return view;
        await tonemill.call('takeSprite', [state.id, state.opened.bytes], [], `Showing ${state.name}`);
        return tonemill.call('paint', [state.id, colours, across, down]);
    };
    const view = imageView({
        name: state.name, width, height, names: ['original', 'encoded'],
        captions: ['original', 'encoded, as the console shows it'],
        compareCaption: 'original on the left, encoded on the right',
        isShown: () => state.section.isConnected,
        // A worker started after Cancel has not the image: it takes it in
        // again from the file's bytes, once for each change of size, and
        // paints it again where its palette was edited.
        async viewOf(across, down) {
            const shown = await tonemill.call('view', [state.id, across, down]);
            if (shown) return shown;
            if (state.colours && painted !== state.opened.colours) return paintedView(painted, across, down);
            await tonemill.call('takeImage', [state.id, state.name, state.opened.bytes, cellSize], [], `Showing ${state.name}`);
            return tonemill.call('view', [state.id, across, down]);
        },
    });
    state.imageCanvases = view.canvases;
    state.parts.view.append(view.element);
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
            const [across, down] = view.size();
            try {
                const pixels = await paintedView(colours, across, down);
                painted = colours;
                if (pixels && state.section.isConnected) {
                    view.show(pixels, across, down);
                    view.pair.dataset.painted = String(Number(view.pair.dataset.painted || 0) + 1);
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
    view.rescale();
}
