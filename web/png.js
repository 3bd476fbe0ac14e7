// A printed page as a PNG: one pixel per dot, 1 bit of grey per pixel
// (black a printed dot), with the printer's resolution in its pHYs chunk so
// that a picture program shows and prints it at its true size. Classic
// script; defines pagePng(page) -> Promise<Blob>.
'use strict';

const pngCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function pngCrc(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = pngCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) chunk[4 + i] = type.charCodeAt(i);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, pngCrc(chunk.subarray(4, 8 + data.length)));
  return chunk;
}

async function zlibDeflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// `page`: {width, height, dots, dpiX, dpiY}, dots as the preview gives them
// (rows of width / 8 bytes, bit 7 the leftmost dot, 1 a printed dot).
async function pagePng(page) {
  const rowBytes = page.width / 8;
  const raw = new Uint8Array((rowBytes + 1) * page.height);
  for (let row = 0; row < page.height; row++) {
    const at = row * (rowBytes + 1);
    raw[at] = 0;  // no filter
    for (let i = 0; i < rowBytes; i++) raw[at + 1 + i] = ~page.dots[row * rowBytes + i];
  }
  const header = new Uint8Array(13);
  const headerView = new DataView(header.buffer);
  headerView.setUint32(0, page.width);
  headerView.setUint32(4, page.height);
  header.set([1, 0, 0, 0, 0], 8);  // 1 bit, grey, deflate, no filter, no interlace
  const physical = new Uint8Array(9);
  const physicalView = new DataView(physical.buffer);
  physicalView.setUint32(0, Math.round(page.dpiX / 0.0254));
  physicalView.setUint32(4, Math.round(page.dpiY / 0.0254));
  physical[8] = 1;  // the unit is the metre
  const signature = new Uint8Array([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  return new Blob([signature, pngChunk('IHDR', header), pngChunk('pHYs', physical),
                   pngChunk('IDAT', await zlibDeflate(raw)), pngChunk('IEND', new Uint8Array(0))],
                  {type: 'image/png'});
}
