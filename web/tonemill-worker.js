// The page's worker: the tonemill module runs here, off the page's main
// thread, so that a large image or a long fit never stops the page. The page
// makes this worker from its own inlined text (the module, fflate and this
// file, as one Blob), so that it still fetches nothing. Each message is one
// call { id, call, args }; each answer is { id, result } or { id, error },
// its byte arrays and pixels moved, not copied. The page ends the worker to
// cancel whatever it is doing, and starts another.
'use strict';

const moduleReady = typeof WebAssembly === 'object' ? createTonemill() :
    Promise.reject(new Error('no WebAssembly'));
moduleReady.then(
    (M) => postMessage({ ready: true, mostInputBytes: M.limits().mostInputBytes }),
    (failure) => postMessage({ failed: String(failure && failure.message || failure) }));

// An image's pixels as an ImageBitmap.
async function bitmapOf(width, height, rgba) {
    const pixels = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
    return createImageBitmap(pixels);
}

// The images opened, by the page's key, each before and after encoding as
// ImageBitmaps: the page asks for them at the size it shows them (view), so
// that a large image is never painted at its full size to be shown small.
const images = new Map();

// What the page shows of a file: the module's one preview of it, tonemill's
// conversion of whatever the preview reads as a palette, and one message for
// people when either refused it. An indexed PNG is shown with its palette,
// and a palette tonemill cannot read (another format, or filled up with pad)
// with the JASC-PAL the preview writes of it, which is what tonemill
// converts. The module judges each case (open in src/web/bindings.cpp).
async function open(M, name, input, cell, key, pad = false) {
    // A file chosen on the page is read here, off the page's thread.
    const bytes = input instanceof Blob ? new Uint8Array(await input.arrayBuffer()) : input;
    const { preview, conversion, message, editName, canPad, paletteError, padCount, canQuantise } = M.open(name, bytes, cell, pad);
    sprites.delete(key);
    if (conversion) conversion.arrayText = conversion.arrayBytes ? new TextDecoder().decode(conversion.arrayBytes) : '';
    if (preview.image) {
        const { width, height, before, after } = preview.image;
        await keepImage(key, width, height, before, after);
        preview.image = { width, height };
    }
    return { bytes, preview, conversion, message, editName, canPad, pad, paletteError, padCount, canQuantise };
}

// The indexed images opened, by the page's key, as their palette indices,
// taken the first time their palette is edited: each edit paints them anew.
const sprites = new Map();

// Stores an image's pixels before and after encoding as its bitmaps, the old
// ones let go.
async function keepImage(key, width, height, before, after) {
    const old = images.get(key);
    images.set(key, { before: await bitmapOf(width, height, before), after: await bitmapOf(width, height, after) });
    if (old) for (const bitmap of [old.before, old.after]) bitmap.close();
}

const calls = {
    open,
    // The palette written from these colours, then opened as a file; with
    // the file as opened, also that file in its own format with these
    // colours (STEM.WORD.EXT, word "edited" or "fitted"), for any format
    // but JASC-PAL.
    async edit(M, name, colours, cell, opened = null, word = 'edited') {
        const answer = await open(M, name, M.paletteText(colours), cell);
        answer.ownFormat = opened ? M.editedFiles(opened.name, opened.bytes, colours, word).outputs : [];
        return answer;
    },
    // An indexed image painted with these colours in its palette, then shown
    // across x down as view gives it; null when this worker has not the
    // image's indices, which takeSprite gives it.
    async paint(M, key, colours, across, down) {
        const sprite = sprites.get(key);
        if (!sprite) return null;
        const { width, height, before, after, error } = M.paintIndexed(sprite, colours);
        if (error) throw new Error(error);
        await keepImage(key, width, height, before, after);
        return calls.view(M, key, across, down);
    },
    takeSprite(M, key, bytes) {
        const sprite = M.indexedPixels(bytes);
        if (sprite.error) throw new Error(sprite.error);
        sprites.set(key, sprite);
        return true;
    },
    // What an edit changes, without the preview's output files, which come
    // after from edit.
    quick(M, name, colours, cell) {
        const bytes = M.paletteText(colours);
        const preview = M.previewColours(name, colours, cell);
        const conversion = M.convert(name, bytes);
        conversion.arrayText = conversion.arrayBytes ? new TextDecoder().decode(conversion.arrayBytes) : '';
        return { bytes, preview, conversion, message: '', quick: true };
    },
    // The fit of the palette as it stands, and the swatch sheet of the fitted
    // palette.
    fit(M, name, bytes, keep, cell, pad = false) {
        const fit = M.fit(name, bytes, keep, { pad });
        if (fit.error) return { fit, message: M.grouped(fit.error), sheet: null };
        const fitted = fit.outputs.find((output) => output.name.endsWith('.fitted.pal'));
        const after = M.preview(fitted.name, fitted.bytes, cell);
        return { fit, message: '', sheet: after.sheet };
    },
    keepList: (M, text, count) => M.keepList(text, count),
    // A palette of n colours the console shows, made from the file as
    // tonemill-preview --quantise makes it; for an image, its pixels before
    // and with the palette made (as the console shows them) kept for view
    // under KEY:quantised.
    async quantise(M, key, name, bytes, n, options, cell) {
        const made = M.quantise(name, bytes, n, { ...options, cell });
        if (made.error) return { error: made.error };
        if (made.image) {
            const { width, height, before, after } = made.image;
            await keepImage(`${key}:quantised`, width, height, before, after);
            made.image = { width, height };
        }
        return made;
    },
    // An image's pixels before and after encoding, across x down pixels,
    // each the nearest of the image's own; null when the image is gone (this
    // worker started after it was opened).
    async view(M, key, across, down) {
        const image = images.get(key);
        if (!image) return null;
        const size = { resizeWidth: across, resizeHeight: down, resizeQuality: 'pixelated' };
        return { before: await createImageBitmap(image.before, size), after: await createImageBitmap(image.after, size) };
    },
    // The image of a file opened in a worker since ended, taken in again for
    // view from the file's bytes.
    async takeImage(M, key, name, bytes, cell) {
        const { image } = M.preview(name, bytes, cell);
        if (!image) return false;
        await keepImage(key, image.width, image.height, image.before, image.after);
        return true;
    },
    forget(M, key) {
        for (const each of [key, `${key}:quantised`]) {
            const image = images.get(each);
            if (image) for (const bitmap of [image.before, image.after]) bitmap.close();
            images.delete(each);
        }
        sprites.delete(key);
    },
    sizeMessage: (M, size) => M.sizeMessage(size),
    // One zip of the files, each { path, bytes }, stored as they are: PNG
    // and palettes gain little from compressing, and storing is quick.
    zip(M, files) {
        const tree = {};
        for (const { path, bytes } of files) tree[path] = [bytes, { level: 0 }];
        return fflate.zipSync(tree);
    },
};

// Every ArrayBuffer and ImageBitmap in an answer, to move rather than copy.
function movable(value, found = []) {
    if (value instanceof ArrayBuffer) found.push(value);
    else if (ArrayBuffer.isView(value)) { if (!found.includes(value.buffer)) found.push(value.buffer); }
    else if (typeof ImageBitmap === 'function' && value instanceof ImageBitmap) found.push(value);
    else if (value && typeof value === 'object') for (const key of Object.keys(value)) movable(value[key], found);
    return found;
}

self.onmessage = async ({ data }) => {
    const { id, call, args } = data;
    try {
        const M = await moduleReady;
        const result = await calls[call](M, ...args);
        postMessage({ id, result }, movable(result));
    } catch (failure) {
        postMessage({ id, error: String(failure && failure.message || failure) });
    }
};
